// For drivers that answer every question of the engine at once, within the
// same call: quellon-sim from its queues, the tests and the benchmarks from
// their doubles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/engine.h"
#include "game/keys.h"

namespace quellon {

class Answers {
public:
    virtual ~Answers() = default;

    virtual Answer messageBox(const MessageBox& box) = 0;
    // The typed text, or nothing when the player cancels.
    virtual std::optional<std::string> inputBox(std::string_view prompt) = 0;
    // game.dat: loading never fails (a missing or bad file reads as 0 and an
    // empty name); saving reports what became of the file.
    virtual HighScore loadHighScore() = 0;
    virtual SaveOutcome saveHighScore(const HighScore& record) = 0;
};

// Answers the engine's questions until it waits for nothing.
void answerAll(Engine& engine, Answers& answers);

// Answers the reads and writes of game.dat as soon as they are asked, with
// `gameDat`'s load() and save(record), until the engine waits for something
// else: for the driver (driver/), whose shells answer the boxes later.
template <typename GameDat>
void answerGameDat(Engine& engine, const GameDat& gameDat) {
    for (bool taken = true; taken;) {
        const Question& q = engine.question();
        taken = q.kind == Asked::Load   ? engine.loaded(gameDat.load())
                : q.kind == Asked::Save ? engine.saved(gameDat.save(q.record))
                                        : false;
    }
}

// The services and the answers of one double.
class AnsweringPlatform : public Platform, public Answers {};

// An engine whose questions are answered as soon as they are asked.
class AnsweredEngine {
public:
    explicit AnsweredEngine(AnsweringPlatform& platform) : engine_(platform), answers_(platform) { answerQuestions(); }
    // A copy between events, answered by the same platform.
    AnsweredEngine(const AnsweredEngine& other) : engine_(other.engine_), answers_(other.answers_) {}
    AnsweredEngine& operator=(const AnsweredEngine&) = delete;

    void menu(MenuCommand command) {
        engine_.menu(command);
        answerQuestions();
    }
    // Only "-", "+" and a lock can ask; the rest need no look at the questions.
    void typed(char32_t character) {
        engine_.typed(character);
        if (keyMayWait(character)) answerQuestions();
    }
    TickOutcome tick(int timer) {
        const TickOutcome outcome = engine_.tick(timer);
        if (outcome == TickOutcome::Locked) answerQuestions();
        return outcome;
    }

    const GameState& state() const { return engine_.state(); }
    GameState& editState() { return engine_.editState(); }
    bool ended() const { return engine_.ended(); }
    Engine& engine() { return engine_; }
    const Engine& engine() const { return engine_; }

private:
    // An event sent while an answer is being found (a box's own loop) finds
    // the engine waiting, which drops or keeps it; the outer call answers.
    void answerQuestions() {
        if (answering_ || !engine_.waiting()) return;
        answering_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{answering_};
        answerAll(engine_, answers_);
    }

    Engine engine_;
    Answers& answers_;
    bool answering_ = false;
};

}  // namespace quellon
