// Long random play: whatever the player does, the game's invariants hold.
#include <gtest/gtest.h>

#include "tests/support/random_play.h"

namespace quellon::test {
namespace {

TEST(RandomPlay, InvariantsHoldAfterEveryEvent) {
    constexpr std::uint64_t kEvents = 100'000;
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomPlayer player(seed);
        std::uint64_t locks = 0;
        for (std::uint64_t event = 0; event < kEvents / 4; ++event) {
            const int savesBefore = player.platform().saves;
            player.step();
            const std::string broken = checkInvariants(player.engine().state(), player.platform());
            ASSERT_EQ(broken, "") << "after event " << event;
            locks += player.platform().saves - savesBefore;
        }
        // The stream must reach game overs, or it would prove little.
        EXPECT_GT(locks, 0u);
    }
}

}  // namespace
}  // namespace quellon::test
