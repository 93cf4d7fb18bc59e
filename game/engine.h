// The engine's front door: every event of the window (a menu command, a typed
// character, a tick of a drop timer) enters here, one at a time, and returns
// at once. Where a procedure needs an answer (a box, game.dat) the engine
// stops there and shows what it waits for in question(); the shell shows the
// box or does the storage work and hands the answer back.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "game/form.h"
#include "game/game.h"

namespace quellon {

class Engine {
public:
    // Builds the window and starts its load step: the first question is the
    // read of game.dat.
    explicit Engine(Platform& platform);
    // A copy of an engine between events, when it waits for nothing.
    Engine(const Engine& other) : game_(other.game_) { phase_ = held() ? Phase::Held : Phase::Idle; }
    Engine& operator=(const Engine&) = delete;

    void menu(MenuCommand command);
    // game.dat read and shown again, as the load step reads and shows it,
    // and nothing else: for a file that the shell replaced. Only while no
    // game is under way and nothing is asked (false otherwise, changing
    // nothing); the read is then the question, and events wait for it.
    bool showRecord();
    void typed(char32_t character);
    // A tick of drop timer 1 to 19; one that is not enabled does nothing.
    TickOutcome tick(int timer);

    // What the engine waits for, Asked::Nothing when it waits for nothing.
    // While a box is asked, no tick and no typed character reaches the game
    // and the drop timers stand still; events that arrive then are dropped,
    // as a modal box drops them. While game.dat is being read or written,
    // events wait in order and are handled once the answer has come.
    const Question& question() const { return game_.question(); }
    bool boxOpen() const;
    bool waiting() const { return question().kind != Asked::Nothing; }

    // The session ends (logout, a signal to end): the program ends as the
    // close box ends it, except that a record whose name box is open is kept
    // with the text typed so far, as if it had been confirmed: the game over
    // then asks for its save as usual, and its lose question is answered No.
    // Events that arrive afterwards are dropped.
    void sessionEnds(std::optional<std::string> typedSoFar);

    // The answers; one that does not fit the question is ignored (false).
    bool answer(Answer answer);
    bool answerText(std::optional<std::string> text);
    bool loaded(HighScore record);
    bool saved(SaveOutcome outcome);

    const GameState& state() const { return game_.state(); }
    // For tests and tools that set up a position directly.
    GameState& editState() { return game_.state(); }
    bool ended() const { return game_.ended(); }

private:
    struct Event {
        enum class Kind : unsigned char { Menu, Typed, Tick } kind;
        char32_t value;
    };

    // What the engine is doing between two calls, in one word that the
    // events test first: most ticks and keys find it Idle and go straight
    // to the game.
    enum class Phase : unsigned char {
        Idle,  // nothing under way: an event is handled at once
        Busy,  // an event or an answer is being handled
        Held,  // a question is open, or the program ends or has ended
    };
    // Marks the engine Busy while an event or an answer is handled, and
    // works out its phase again after.
    class Handling;
    bool held() const { return ending_ || waiting() || game_.ended(); }
    // An event that cannot be handled now: kept while game.dat is busy,
    // dropped while a box is open, after the end, or inside another event.
    void keep(Event event);
    TickOutcome dispatch(Event event);
    // The rest of a tick whose piece cannot fall; apart, so that the moving
    // step keeps no procedure on its stack.
    [[gnu::noinline]] void lockRest(int timer);
    // After a step of the procedure under way: once it is done, the events
    // that waited for it are handled in order.
    void runQueued();
    template <typename Reply>
    bool reply(Reply give);

    // A ring of the events that arrive while game.dat is read or written;
    // more than it holds are dropped, as an event queue that overflows.
    static constexpr std::size_t kQueued = 64;
    std::array<Event, kQueued> queue_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;

    Game game_;
    Procedure running_;  // destroyed before game_, which its frames refer to
    Phase phase_ = Phase::Idle;
    bool ending_ = false;
};

}  // namespace quellon
