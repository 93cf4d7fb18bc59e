// quellon-game-run: whole games played by the placing player, or the fixed
// four-row clear, run straight through for valgrind to count. Every event
// goes through a function of its own kind that is never inlined, so that
// callgrind (--toggle-collect='quellon::bench::event::*') counts only the
// engine's work, apart from the player's planning, and its output tells the
// kinds apart. The events of each kind are printed, to divide by.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "bench/play.h"

// The heap allocations made inside the events, counted here: callgrind's
// call counts take in the player's trials on its copies of the engine too.
namespace {
long allocations = 0;
bool inEvent = false;
struct Counted {
    Counted() { inEvent = true; }
    ~Counted() { inEvent = false; }
};
}  // namespace

// GCC takes the malloc and free of a replaced operator new and delete for a mismatched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (inEvent) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quellon::bench::event {

// noipa: neither inlined nor folded together, though several bodies are alike.
[[gnu::noipa]] void newGame(AnsweredEngine& engine) {
    const Counted counted;
    engine.menu(MenuCommand::New);
}
[[gnu::noipa]] void key(AnsweredEngine& engine, char32_t c) {
    const Counted counted;
    engine.typed(c);
}
[[gnu::noipa]] TickOutcome move(AnsweredEngine& engine, int timer) {
    const Counted counted;
    return engine.tick(timer);
}
[[gnu::noipa]] TickOutcome lock(AnsweredEngine& engine, int timer) {
    const Counted counted;
    return engine.tick(timer);
}
[[gnu::noipa]] TickOutcome clear(AnsweredEngine& engine, int timer) {
    const Counted counted;
    return engine.tick(timer);
}
[[gnu::noipa]] TickOutcome lose(AnsweredEngine& engine, int timer) {
    const Counted counted;
    return engine.tick(timer);
}
[[gnu::noipa]] TickOutcome clearFour(AnsweredEngine& game) {
    const Counted counted;
    return game.tick(kUprightBar);
}

}  // namespace quellon::bench::event

namespace {

using namespace quellon;
using namespace quellon::bench;

int fail(const char* what) {
    std::fprintf(stderr, "quellon-game-run: %s\n", what);
    return 1;
}

int playGames(int games, std::uint64_t seed, int pieces) {
    SilentPlatform platform(seed);
    AnsweredEngine engine(platform);
    Player player(engine, platform, pieces);
    std::map<std::string, std::int64_t> counts;
    std::int64_t rows = 0;
    while (platform.losses() < games) {
        const std::vector<Event> events = player.plan();
        if (events.empty()) return fail("the player found no place for a piece");
        for (const Event& e : events) {
            const std::optional<int> timer = enabledTimer(engine.state());
            if (e.kind >= Event::Move && !timer) return fail("a drop step was due, but no drop timer runs");
            TickOutcome outcome = TickOutcome::Moved;
            switch (e.kind) {
                case Event::New:
                    event::newGame(engine);
                    ++counts["newGame"];
                    continue;
                case Event::Key:
                    event::key(engine, e.key);
                    ++counts["key"];
                    continue;
                case Event::Move:
                    outcome = event::move(engine, *timer);
                    ++counts["move"];
                    break;
                case Event::Lock:
                    outcome = event::lock(engine, *timer);
                    ++counts["lock"];
                    break;
                case Event::Clear:
                    outcome = event::clear(engine, *timer);
                    ++counts["clear"];
                    rows += e.rows;
                    break;
                case Event::Lose:
                    outcome = event::lose(engine, *timer);
                    ++counts["lose"];
                    break;
            }
            // The copy the player tried must have gone the same way.
            if ((outcome == TickOutcome::Moved) != (e.kind == Event::Move)) {
                return fail("a drop step did not do what the player's trial did");
            }
        }
    }
    if (platform.losses() != games) return fail("more games lost than played");
    std::int64_t all = 0;
    for (const auto& [name, n] : counts) {
        std::printf("%s %lld\n", name.c_str(), static_cast<long long>(n));
        all += n;
    }
    std::printf("events %lld\nrows %lld\nallocations %ld\n", static_cast<long long>(all), static_cast<long long>(rows),
                allocations);
    return 0;
}

int clearFourRows(int times) {
    SilentPlatform platform;
    AnsweredEngine game(platform);
    const std::optional<GameState> fixture = barOverFourRows(game);
    if (!fixture) return fail("could not bring the upright bar over the four rows");
    const std::int64_t expected = captionValue(fixture->score) + 40;
    for (int i = 0; i < times; ++i) {
        game.editState() = *fixture;
        if (event::clearFour(game) != TickOutcome::Locked || captionValue(game.state().score) != expected) {
            return fail("the drop step did not lock and clear four rows");
        }
    }
    std::printf("clearFour %d\nallocations %ld\n", times, allocations);
    return 0;
}

int usage() {
    std::fputs(
        "usage: quellon-game-run games [N [SEED [PIECES]]]  (default 1 game, seed 1, 150 pieces steered)\n"
        "       quellon-game-run clear [N]                (the four-row clear N times, default 100)\n",
        stderr);
    return 2;
}

// Accepts a whole decimal number from zero up: "12x" stops at the x and fails. The empty string
// needs its own test, because strtoll then leaves end on the terminator, as it does after a full
// match.
bool number(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return *text != '\0' && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    long long args[3] = {1, 1, 150};
    if (std::strcmp(argv[1], "clear") == 0) args[0] = 100;
    for (int i = 2; i < argc; ++i) {
        // The range test must come first: it keeps args[i - 2] from being reached with an index
        // past 2.
        if (i > 4 || !number(argv[i], args[i - 2])) return usage();
    }
    // Zero games are refused, but SEED and PIECES may be zero; with PIECES 0 no piece is steered.
    if (std::strcmp(argv[1], "games") == 0 && argc <= 5 && args[0] > 0) {
        return playGames(static_cast<int>(args[0]), static_cast<std::uint64_t>(args[1]), static_cast<int>(args[2]));
    }
    if (std::strcmp(argv[1], "clear") == 0 && argc <= 3 && args[0] > 0) return clearFourRows(static_cast<int>(args[0]));
    return usage();
}
