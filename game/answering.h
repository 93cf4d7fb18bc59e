// For drivers that answer every question of the engine at once, within the
// same call: quellon-sim from its queues, the tests and the benchmarks from
// their doubles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// A record whose save failed is not given up: the running program keeps it
// and tries it again at its next read or save of game.dat and when it ends,
// each time as any save, so that a record that another copy wrote meanwhile
// is never overwritten by a lower one; until it is written, the window shows
// it in place of a lower file. A retry that works says nothing; a program
// that ends with the record still unwritten tells the player so. The rule
// for every shell: the windows through FileAnswers below, the page, whose
// storage answers later, by calling these steps itself.
class KeptRecord {
public:
    // What to write when the engine asks to save `record`: the kept record
    // instead, when it is at least as high (the player reached it first).
    HighScore toSave(const HighScore& record) const;
    // What to show of a read of game.dat: the kept record in place of the
    // file's when it is at least as high, so that the next game is not
    // measured against a record lower than the one the player reached.
    HighScore toShow(HighScore read) const;
    // What the engine is told of its save of `asked`, which became `outcome`
    // with `written` (what toSave gave): this copy's own higher record
    // standing in the file in its place is a record kept.
    static SaveOutcome told(const HighScore& asked, const HighScore& written, SaveOutcome outcome) {
        return outcome == SaveOutcome::Written && written.score != asked.score ? SaveOutcome::Kept : outcome;
    }
    // What became of a save of `written` (what toSave gave), and why it
    // failed.
    void saved(const HighScore& written, SaveOutcome outcome, std::string why);
    // What became of a read of game.dat: why it failed, empty when it was read.
    void read(std::string why);

    // The record to try again, if any.
    const std::optional<HighScore>& unwritten() const { return unwritten_; }
    // What the player must be told when the program ends now (the record
    // still unwritten and why, a read that failed), empty when nothing.
    std::string notice() const;

private:
    std::optional<HighScore> unwritten_;
    std::string saveProblem_;
    std::string readProblem_;
};

// Answers the reads and writes of game.dat as soon as they are asked, with
// `gameDat`'s load(&why) and save(record, &why), until the engine waits for
// something else: for the driver (driver/), whose shells answer the boxes
// later. A failed save is kept and tried again as KeptRecord says.
template <typename GameDat>
class FileAnswers {
public:
    explicit FileAnswers(GameDat gameDat) : gameDat_(std::move(gameDat)) {}

    void answer(Engine& engine) {
        for (bool taken = true; taken;) {
            const Question& q = engine.question();
            if (q.kind == Asked::Load) {
                retry();
                std::string why;
                HighScore record = gameDat_.load(&why);
                kept_.read(std::move(why));
                taken = engine.loaded(kept_.toShow(std::move(record)));
            } else if (q.kind == Asked::Save) {
                taken = engine.saved(save(q.record));
            } else {
                taken = false;
            }
        }
    }

    // The program ends: a kept record is tried once more. What the player
    // must be told before the window goes, empty when nothing.
    std::string end() {
        retry();
        return kept_.notice();
    }

    const KeptRecord& kept() const { return kept_; }

private:
    SaveOutcome save(const HighScore& record) {
        const HighScore written = kept_.toSave(record);
        std::string why;
        const SaveOutcome outcome = gameDat_.save(written, &why);
        kept_.saved(written, outcome, std::move(why));
        return KeptRecord::told(record, written, outcome);
    }
    void retry() {
        if (const std::optional<HighScore> record = kept_.unwritten()) save(*record);
    }

    GameDat gameDat_;
    KeptRecord kept_;
};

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
