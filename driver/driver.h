// The loop around the engine, once for every shell: it owns the engine, the
// clock of the drop timers, game.dat's reads and writes, the trace and the
// seed. A shell hands it the player's events and the wake-ups of its one
// timer, and does only what the driver asks back: draw, show a box, arm the
// timer, play a sound, end.
#pragma once

#include <cstdint>
#ifndef _WIN32
#include <filesystem>
#endif
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "game/clock.h"
#include "game/engine.h"

namespace quellon {

// A box of the game that the shell shows, handed out once per question. Its
// id is what the shell gives back with the answer; an answer with the id of
// a box that is no longer asked is ignored.
struct Box {
    std::uint64_t id = 0;
    Asked kind = Asked::MessageBox;  // MessageBox or InputBox (the name prompt)
    MessageBox message{};
    std::string_view prompt;
};

class Shell {
public:
    virtual ~Shell() = default;

    // After every event: the window is drawn from `state`.
    virtual void draw(const GameState& state) = 0;
    // A new box to show, modal over the window, until it is answered.
    virtual void showBox(const Box& box) = 0;
    // The one timer: wake the driver once `wait` microseconds have passed
    // (0: at once); nothing means no wake-up until the next event.
    virtual void arm(std::optional<std::int64_t> wait) = 0;
    virtual void playSound(std::string_view fileName) = 0;
    // The program ends: no event reaches the game any more. `notice`, when
    // not empty, is what the player must be told first, in one box (a record
    // that could not be written, lines separated by CR LF); at the session's
    // end there is none, as no box may hold the program then.
    virtual void endProgram(std::string_view notice) = 0;
};

// game.dat where the program keeps it.
class Store {
public:
    virtual ~Store() = default;
    // Reads and writes game.dat as the engine asks, until it waits for
    // something else; a failed save is kept and tried again.
    virtual void answer(Engine& engine) = 0;
    // The program ends: a kept record is tried once more; what the player
    // must be told, empty when nothing.
    virtual std::string end() = 0;
};

// What a label shows of a name: the middle of a very long one; and the most
// bytes of UTF-8 a name keeps, which a shell's name box may hold
// (highscore/format.h).
std::string_view shownName(std::string_view name);
extern const std::size_t kNameBytes;

// game.dat of the program in `folder`, as highscore/ keeps it on this system.
#ifdef _WIN32
std::unique_ptr<Store> gameDatBeside(const std::wstring& folder);
#else
std::unique_ptr<Store> gameDatBeside(const std::filesystem::path& folder);
#endif

class Driver final : private Platform {
public:
    struct Options {
        // Microseconds of a steady clock; the system's when empty.
        std::function<std::int64_t()> now;
        // The pieces' seed; QUELLON_SEED's, else the clock's, when empty.
        std::optional<std::uint64_t> seed;
        // Where the lines of the trace go; QUELLON_TRACE's file when empty.
        std::function<void(std::string_view)> trace;
        // The window was built afresh (a restart), for a trace of the shell's own.
        std::function<void()> rebuilt;
    };

    // Builds the engine and answers its first read of game.dat; the shell is
    // called only from start() on.
    Driver(Shell& shell, std::unique_ptr<Store> store, Options options = {});
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Once the shell's window is ready: the first draw and the first box.
    void start();

    void key(char32_t character);
    void command(MenuCommand command);
    // The shell's timer has fired: every due tick, at most 64, then the timer
    // is armed again.
    void wake();
    // The answer to box `id`; false when that box is not asked any more.
    bool answer(std::uint64_t id, Answer answer);
    bool answerText(std::uint64_t id, std::optional<std::string> text);
    // The session ends (a logout, a signal): the program ends as the close
    // box ends it, but a record whose name box is open is kept with the text
    // typed so far. The shell closes its box without answering it.
    void sessionEnds(std::optional<std::string> typedSoFar);
    // While held (a terminal too small to show the game), the timers stand
    // still; after, each counts its period afresh.
    void hold(bool held);
    // game.dat changed outside the game (a file loaded into the page): read
    // and shown again as the load step shows it, when no game is under way
    // and nothing is asked; false, changing nothing, otherwise.
    bool showRecord();
    // A store that answers later (the page's) has answered: the loop goes on.
    void storeAnswered() { sync(); }

    const GameState& state() const { return engine_.state(); }
    GameState& editState() { return engine_.editState(); }
    const Engine& engine() const { return engine_; }
    const DropClock& clock() const { return clock_; }
    bool ended() const { return engine_.ended(); }
    // When the last tick handed to the engine was due, on the driver's
    // clock: for a trace that shows no tick came early.
    std::int64_t lastDue() const { return lastDue_; }

private:
    void playSound(std::string_view fileName) override { shell_.playSound(fileName); }
    double randomFraction() override { return fractionFrom(generator_()); }
    void windowRebuilt() override {
        if (rebuilt_) rebuilt_();
    }
    void endProgram() override {}

    // After every event and answer: game.dat answered, a new box handed out,
    // the clock mirrored, the timer armed, the window drawn.
    void sync();
    void answerStore();
    void trace(const std::string& line);
    std::int64_t now() const { return now_(); }
    // The drop timers run: nothing holds the game, no box is open, it has not ended.
    bool running() const { return !held_ && !engine_.boxOpen() && !engine_.ended(); }

    Shell& shell_;
    std::unique_ptr<Store> store_;
    std::function<std::int64_t()> now_;
    std::function<void(std::string_view)> trace_;
    std::function<void()> rebuilt_;
    std::mt19937_64 generator_;
    Engine engine_;
    DropClock clock_;
    std::int64_t lastDue_ = 0;
    std::uint64_t lastBox_ = 0;
    std::uint64_t asked_ = 0;  // the id of the box out with the shell, 0 for none
    std::string tickLine_;     // a tick's trace line, told once its boxes are answered
    bool started_ = false;
    bool held_ = false;
    bool sessionEnding_ = false;
    bool ended_ = false;
    bool syncing_ = false;
    bool again_ = false;
};

}  // namespace quellon
