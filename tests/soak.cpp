// quellon-soak [EVENTS] [SEED]: the random-play check for as long as asked.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/random_play.h"

// Plays one seeded random game stream and checks the invariants after each event, exiting with 1
// at the first breach.
int main(int argc, char** argv) {
    const std::uint64_t events = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    quellon::test::RandomPlayer player(seed);
    for (std::uint64_t event = 0; event < events; ++event) {
        player.step();
        // An ended program is only replaced at the start of the next step, so its final state is
        // checked here too.
        const std::string broken = quellon::test::checkInvariants(player.engine().state(), player.platform());
        if (!broken.empty()) {
            // Events count from zero: a failure at event 41 needs EVENTS of at least 42 to come
            // round again.
            std::fprintf(stderr, "seed %llu, event %llu: %s\n", static_cast<unsigned long long>(seed),
                         static_cast<unsigned long long>(event), broken.c_str());
            return 1;
        }
    }
    std::printf("%llu events, %llu program runs, %d saves: all invariants held\n",
                static_cast<unsigned long long>(events), static_cast<unsigned long long>(player.programs()),
                player.platform().saves);
    return 0;
}
