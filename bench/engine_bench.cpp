// Timings of the engine's hot paths: the drop step that moves, the drop step
// that locks and clears four rows, and a whole game of random keys.
//
// The single drop steps take well under a microsecond to a few, too little
// for PauseTiming/ResumeTiming around each fixture reset, so those two time
// themselves (UseManualTime): the fixture is restored before the clock
// starts, and only the timed steps fall between the two clock reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/play.h"
#include "game/engine.h"
#include "game/game.h"

namespace {

using quellon::AnsweredEngine;
using quellon::GameState;
using quellon::MenuCommand;
using quellon::TickOutcome;
using quellon::bench::SilentPlatform;
using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point start, Clock::time_point stop) {
    return std::chrono::duration<double>(stop - start).count();
}

// The first piece of a new game falls through an empty board. One iteration
// restores the engine as it was at the spawn (a copy, untimed) and times every
// moving step of the fall, never the lock. The Time column is one whole fall;
// ns_per_tick is the mean of one moving step over the rows, which matters
// because the repaint sweep grows with the row.
void BM_DropStepMove(benchmark::State& state) {
    SilentPlatform platform;
    AnsweredEngine spawned(platform);
    spawned.menu(MenuCommand::New);
    const std::optional<int> timer = quellon::enabledTimer(spawned.state());
    if (!timer) {
        state.SkipWithError("New enabled no drop timer");
        return;
    }

    int moves = 0;
    {
        AnsweredEngine probe(spawned);
        while (probe.tick(*timer) == TickOutcome::Moved) ++moves;
    }
    if (moves == 0) {
        state.SkipWithError("the new piece cannot fall");
        return;
    }

    std::optional<AnsweredEngine> engine;
    double timed = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        engine.emplace(spawned);
        int moved = 0;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < moves; ++i) moved += engine->tick(*timer) == TickOutcome::Moved;
        const Clock::time_point stop = Clock::now();
        if (moved != moves) {
            state.SkipWithError("a timed drop step did not move the piece");
            break;
        }
        const double seconds = secondsBetween(start, stop);
        state.SetIterationTime(seconds);
        timed += seconds;
        ticks += moves;
    }
    state.counters["ticks_per_fall"] = moves;
    if (ticks > 0) state.counters["ns_per_tick"] = timed * 1e9 / static_cast<double>(ticks);
}
BENCHMARK(BM_DropStepMove)->UseManualTime();

// One iteration copies the fixture into the game (untimed) and times the one
// locking drop step. The two clock reads add some 20 ns to each figure.
void BM_LockClearFourRows(benchmark::State& state) {
    SilentPlatform platform;
    AnsweredEngine game(platform);
    const std::optional<GameState> fixture = quellon::bench::barOverFourRows(game);
    if (!fixture) {
        state.SkipWithError("could not bring the upright bar over the four rows");
        return;
    }
    constexpr int kUpright = quellon::bench::kUprightBar;
    const std::int64_t expected = quellon::captionValue(fixture->score) + 40;

    for (auto _ : state) {
        game.editState() = *fixture;
        const Clock::time_point start = Clock::now();
        const TickOutcome outcome = game.tick(kUpright);
        const Clock::time_point stop = Clock::now();
        if (outcome != TickOutcome::Locked || quellon::captionValue(game.state().score) != expected || game.ended()) {
            state.SkipWithError("the timed drop step did not lock and clear four rows");
            break;
        }
        state.SetIterationTime(secondsBetween(start, stop));
    }
}
BENCHMARK(BM_LockClearFourRows)->UseManualTime();

// Whole games from New to the lose question, the player pressing left, right,
// turn and fast drop at random between drop steps of the enabled timer. Ticks
// outnumber keys so that pieces reach the stack instead of idling at the top.
void BM_RandomGame(benchmark::State& state) {
    SilentPlatform platform;
    AnsweredEngine engine(platform);
    std::mt19937_64 player(7);
    constexpr char32_t kKeys[] = {U'4', U'5', U'6', U'1'};

    std::int64_t events = 0;
    std::int64_t locks = 0;
    for (auto _ : state) {
        const std::int64_t lost = platform.losses();
        engine.menu(MenuCommand::New);
        ++events;
        while (platform.losses() == lost) {
            const std::uint64_t roll = player() % 8;
            if (roll < 4) {
                engine.typed(kKeys[roll]);
            } else {
                const std::optional<int> timer = quellon::enabledTimer(engine.state());
                if (!timer) {
                    state.SkipWithError("no drop timer enabled during a game");
                    return;
                }
                locks += engine.tick(*timer) == TickOutcome::Locked;
            }
            ++events;
        }
    }
    using benchmark::Counter;
    state.counters["events_per_game"] = Counter(static_cast<double>(events), Counter::kAvgIterations);
    state.counters["locks_per_game"] = Counter(static_cast<double>(locks), Counter::kAvgIterations);
}
BENCHMARK(BM_RandomGame)->Unit(benchmark::kMicrosecond);

// The whole game that bench/callgrind counts (seed 1): the placing player's
// events, planned once before the clock starts and replayed on a new engine
// with the same seed, so that only the engine's work is timed.
void BM_PlacedGame(benchmark::State& state) {
    constexpr std::uint64_t kSeed = 1;
    const std::vector<quellon::bench::Event> events = quellon::bench::recordGame(kSeed, 150);
    if (events.empty()) {
        state.SkipWithError("the player could not play the game");
        return;
    }
    for (auto _ : state) {
        SilentPlatform platform(kSeed);
        AnsweredEngine engine(platform);
        for (const quellon::bench::Event& e : events) {
            if (!quellon::bench::apply(engine, e)) {
                state.SkipWithError("the replayed game went another way");
                return;
            }
        }
        if (platform.losses() != 1) {
            state.SkipWithError("the replayed game did not end at the lose question");
            return;
        }
    }
    state.counters["events_per_game"] = static_cast<double>(events.size());
    state.counters["ns_per_event"] =
        benchmark::Counter(static_cast<double>(events.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlacedGame)->Unit(benchmark::kMicrosecond);

}  // namespace
