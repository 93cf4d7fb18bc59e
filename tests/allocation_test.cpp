// The engine allocates no memory while it plays: every event of a long
// random stream, game overs and restarts included, runs without new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/random_play.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quellon::test {
namespace {

TEST(Allocation, NoEventAllocates) {
    RandomPlayer player(7);
    long worst = 0;
    std::uint64_t events = 0;
    for (int i = 0; i < 50'000; ++i) {
        player.prepare();  // the player's own queues may allocate
        counting = true;
        player.act();
        counting = false;
        ++events;
        worst = std::max(worst, allocations.exchange(0));
    }
    EXPECT_EQ(worst, 0) << "over " << events << " events";
    EXPECT_GT(player.platform().saves, 0) << "the stream reached no game over";
}

}  // namespace
}  // namespace quellon::test
