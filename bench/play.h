// What the engine benchmarks share: a platform that keeps every game going
// and writes nothing, a player that places its pieces, and the fixture of a
// bar about to clear four rows.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/answering.h"
#include "game/game.h"

namespace quellon::bench {

// Answers Yes to the lose question, so that a new game can follow; makes no
// sound and saves nothing. While `probing`, draws do not advance the random
// stream and losses are not counted, so that trying a move on a copy of the
// engine leaves the real game as it was.
class SilentPlatform final : public AnsweringPlatform {
public:
    explicit SilentPlatform(std::uint64_t seed = 20240611) : random_(seed) {}

    Answer messageBox(const MessageBox& box) override;
    std::optional<std::string> inputBox(std::string_view) override { return std::string("bench"); }
    void playSound(std::string_view) override {}
    double randomFraction() override;
    HighScore loadHighScore() override { return {0, ""}; }
    SaveOutcome saveHighScore(const HighScore&) override { return SaveOutcome::Written; }
    void windowRebuilt() override {}
    void endProgram() override {}

    std::int64_t losses() const { return losses_; }
    std::int64_t probeLosses() const { return probeLosses_; }
    bool probing = false;

private:
    std::mt19937_64 random_;
    std::int64_t losses_ = 0;
    std::int64_t probeLosses_ = 0;
};

// One event of a game, as the player plans it. The kinds of drop step are
// told apart in advance, so that each can be counted on its own.
struct Event {
    enum Kind { New, Key, Move, Lock, Clear, Lose } kind;
    char32_t key = 0;  // Key
    int rows = 0;      // Clear: rows cleared
};

// Places each piece where it leaves the lowest and flattest stack with the
// fewest holes, trying every turn and shift on a copy of the engine, then
// types the turns, the shifts and a fast drop and lets it fall to the lock.
// After `pieces` pieces it stops steering and drops them as they come, so
// that every game ends at the lose question.
class Player {
public:
    Player(AnsweredEngine& engine, SilentPlatform& platform, int pieces)
        : engine_(engine), platform_(platform), pieces_(pieces) {}

    // The events of the next piece, New first when no piece falls; empty
    // when the plan cannot be found (a fault of the engine or the player).
    std::vector<Event> plan();

private:
    struct Outcome {
        int ticks = 0;  // drop steps up to and including the lock
        int rows = 0;
        bool lost = false;
        double value = 0;
    };
    std::optional<Outcome> tryPlan(const std::u32string& keys) const;

    AnsweredEngine& engine_;
    SilentPlatform& platform_;
    int pieces_;
    int placed_ = 0;
};

// Sends one planned event to the engine; false when a drop step did not do
// what the plan said (or none was due).
bool apply(AnsweredEngine& engine, const Event& event);

// The events of one whole game, New to the lose question, by the player.
std::vector<Event> recordGame(std::uint64_t seed, int pieces);

// The state of a game just before the drop step of timer kUprightBar that
// locks an upright bar into rows 16 to 19, full but for its column, clears
// the four rows and spawns the next piece.
inline constexpr int kUprightBar = 6;
std::optional<GameState> barOverFourRows(AnsweredEngine& game);

}  // namespace quellon::bench
