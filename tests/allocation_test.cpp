// The engine allocates only for a procedure that stops at a question: every
// event of a long random stream that asks nothing (a move, a tick, a lock, a
// piece key, a speed) runs without new, and one that asks (a box, a read or
// a write of game.dat) takes a frame or a few for its procedures.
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

TEST(Allocation, OnlyAnEventThatAsksAllocates) {
    RandomPlayer player(7);
    long worstSilent = 0;
    long worstAsking = 0;
    std::uint64_t asking = 0;
    for (int i = 0; i < 50'000; ++i) {
        player.prepare();  // the player's own queues may allocate
        const int questions = player.platform().questions;
        counting = true;
        player.act();
        counting = false;
        const long made = allocations.exchange(0);
        if (player.platform().questions == questions) {
            worstSilent = std::max(worstSilent, made);
        } else {
            ++asking;
            worstAsking = std::max(worstAsking, made);
        }
    }
    EXPECT_EQ(worstSilent, 0) << "an event that asked nothing allocated";
    // The deepest chain: a lock, its game over and the restart's read.
    EXPECT_LE(worstAsking, 8) << "over " << asking << " events that asked";
    EXPECT_GT(player.platform().saves, 0) << "the stream reached no game over";
}

}  // namespace
}  // namespace quellon::test
