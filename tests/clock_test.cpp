// The clock behind the drop timers: when each tick falls, on a clock that the
// test moves by hand (microseconds).
#include "game/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using quellon::DropClock;
using quellon::GameState;
using quellon::kDropTimers;

using Tick = std::pair<std::int64_t, int>;  // when, which timer

// The ticks that fall due from `from` to `to`, walking the clock `step` at a
// time as a shell's wake-ups would.
std::vector<Tick> ticks(DropClock& clock, std::int64_t from, std::int64_t to, std::int64_t step = 100) {
    std::vector<Tick> due;
    for (std::int64_t now = from; now <= to; now += step) {
        while (const auto timer = clock.takeDue(now)) due.emplace_back(now, *timer);
    }
    return due;
}

GameState withTimer(int n, int interval) {
    GameState s;
    s.timer(n).setInterval(interval);
    s.timer(n).setEnabled(true);
    return s;
}

TEST(DropClock, AnEnabledTimerTicksOncePerPeriod) {
    GameState s = withTimer(4, 350);
    DropClock clock;
    clock.mirror(s, true, 0);
    EXPECT_EQ(clock.next(), 350'000);
    EXPECT_TRUE(clock.runs(4));
    EXPECT_EQ(clock.period(4), 350'000);
    for (int n = 1; n <= kDropTimers; ++n) EXPECT_EQ(clock.runs(n), n == 4) << n;
    EXPECT_EQ(ticks(clock, 0, 1'100'000), (std::vector<Tick>{{350'000, 4}, {700'000, 4}, {1'050'000, 4}}));
    EXPECT_EQ(clock.next(), 1'400'000);
}

// A wake-up that comes late asks for no wait below 0, and none is asked for
// while no timer runs.
TEST(DropClock, TheWaitLastsUntilTheEarliestTickIsDue) {
    GameState s = withTimer(4, 350);
    DropClock clock;
    EXPECT_EQ(clock.wait(0), std::nullopt);
    clock.mirror(s, true, 0);
    const struct {
        std::int64_t now;
        std::int64_t wait;
    } cases[] = {{0, 350'000}, {349'999, 1}, {350'000, 0}, {900'000, 0}};
    for (const auto& c : cases) EXPECT_EQ(clock.wait(c.now), c.wait) << c.now;
    s.timer(4).setEnabled(false);
    clock.mirror(s, true, 400'000);
    EXPECT_EQ(clock.wait(400'000), std::nullopt);
}

TEST(DropClock, NothingIsDueWhileStoppedOrHeld) {
    GameState s;
    DropClock clock;
    clock.mirror(s, true, 0);
    EXPECT_EQ(clock.next(), std::nullopt);
    EXPECT_TRUE(ticks(clock, 0, 1'000'000).empty());
    s.timer(1).setEnabled(true);
    // A box is open: the timer waits, and counts its period afresh after.
    clock.mirror(s, false, 0);
    EXPECT_FALSE(clock.runs(1));
    EXPECT_TRUE(ticks(clock, 0, 1'000'000).empty());
    clock.mirror(s, true, 1'000'000);
    EXPECT_EQ(clock.next(), 1'350'000);
    // Held again half way through a period: the next count is whole again.
    clock.mirror(s, false, 1'200'000);
    clock.mirror(s, true, 1'300'000);
    EXPECT_EQ(clock.next(), 1'650'000);
    // Switched off by the engine: never due again.
    s.timer(1).setEnabled(false);
    clock.mirror(s, true, 1'400'000);
    EXPECT_EQ(clock.next(), std::nullopt);
    EXPECT_TRUE(ticks(clock, 1'400'000, 3'000'000).empty());
}

// What the engine does to a running timer between two mirrors decides whether
// its count goes on or starts over.
TEST(DropClock, ARestartedTimerCountsItsPeriodAfresh) {
    struct Case {
        const char* what;
        void (*change)(quellon::DropTimer&);
        std::int64_t next;  // mirrored at 100 ms, first due at 350 ms
    };
    const Case cases[] = {
        {"nothing", [](quellon::DropTimer&) {}, 350'000},
        {"enabled again while on", [](quellon::DropTimer& t) { t.setEnabled(true); }, 350'000},
        {"the same interval set again", [](quellon::DropTimer& t) { t.setInterval(350); }, 450'000},
        {"the fast drop", [](quellon::DropTimer& t) { t.setInterval(1); }, 101'000},
        {"off and on within one event",
         [](quellon::DropTimer& t) {
             t.setEnabled(false);
             t.setEnabled(true);
         },
         450'000},
    };
    for (const Case& c : cases) {
        GameState s = withTimer(2, 350);
        DropClock clock;
        clock.mirror(s, true, 0);
        c.change(s.timer(2));
        clock.mirror(s, true, 100'000);
        EXPECT_EQ(clock.next(), c.next) << c.what;
        // Mirroring again without a change keeps the count.
        clock.mirror(s, true, 100'500);
        EXPECT_EQ(clock.next(), c.next) << c.what;
    }
}

// The catch-up policy: a late wake-up makes up the ticks it missed, so that
// 1 ms keeps its pace; a timer far behind ticks once and starts over.
TEST(DropClock, LateWakeUpsCatchUpOnlyALittle) {
    struct Case {
        int interval;      // ms, first due one interval after 0
        std::int64_t now;  // the one late wake-up
        int ticks;
        std::int64_t next;
    };
    const Case cases[] = {
        {1, 4'000, 4, 5'000},          // 1, 2, 3 and 4 ms
        {1, 51'000, 51, 52'000},       // the first tick 50 ms late: all made up
        {1, 51'001, 1, 52'001},        // a microsecond more: one tick, then afresh
        {1, 1'000'000, 1, 1'001'000},  // held a second: no burst
        {150, 190'000, 1, 300'000},    // a little late: the pace holds
        {150, 200'000, 1, 300'000},    // 50 ms late is still a little
        {150, 200'001, 1, 350'001},    // further behind: afresh from the tick
        {150, 340'000, 1, 490'000},    // a whole period missed: one tick, no second
        {350, 2'000'000, 1, 2'350'000},
    };
    for (const Case& c : cases) {
        DropClock clock;
        clock.mirror(withTimer(7, c.interval), true, 0);
        int taken = 0;
        while (const auto timer = clock.takeDue(c.now)) {
            EXPECT_EQ(*timer, 7);
            ++taken;
        }
        EXPECT_EQ(taken, c.ticks) << c.interval << " ms, woken at " << c.now;
        EXPECT_EQ(clock.next(), c.next) << c.interval << " ms, woken at " << c.now;
        // Never a tick before its time.
        EXPECT_EQ(clock.takeDue(c.next - 1), std::nullopt);
    }
}

// A shell whose program stalls once: it sleeps until the clock's next tick,
// except that nothing wakes from `stallFrom` until `stallFrom + stallFor`.
// The times of the steps of the one timer, in microseconds.
std::vector<std::int64_t> stepsAroundAStall(int interval, std::int64_t stallFrom, std::int64_t stallFor,
                                            std::int64_t until) {
    DropClock clock;
    clock.mirror(withTimer(1, interval), true, 0);
    std::vector<std::int64_t> steps;
    std::int64_t now = 0;
    while (now < until) {
        now = *clock.next();
        if (now >= stallFrom && now < stallFrom + stallFor) now = stallFrom + stallFor;
        while (clock.takeDue(now)) steps.push_back(now);
    }
    return steps;
}

// After a stall the piece never drops two rows at once: once one step came
// late, no two steps come closer than a period less the lag the clock makes
// up, whatever the stall's length and wherever in a period it begins.
TEST(DropClock, AfterAStallTheStepsKeepTheirDistance) {
    struct Case {
        int interval;  // ms
        std::int64_t stallFor;
    };
    const Case cases[] = {
        {450, 300'000}, {450, 800'000}, {350, 300'000}, {350, 800'000}, {150, 60'000},  {150, 80'000},
        {150, 100'000}, {150, 120'000}, {150, 150'000}, {150, 180'000}, {150, 200'000}, {450, 3'000'000},
    };
    for (const Case& c : cases) {
        const std::int64_t period = std::int64_t{c.interval} * 1000;
        // Every 5 ms across one period, for where the stall begins.
        for (std::int64_t phase = 0; phase < period; phase += 5'000) {
            const std::int64_t stallFrom = 2 * period + phase;
            const std::vector<std::int64_t> steps =
                stepsAroundAStall(c.interval, stallFrom, c.stallFor, stallFrom + c.stallFor + 4 * period);
            const std::string where = std::to_string(c.interval) + " ms, a stall of " +
                                      std::to_string(c.stallFor / 1000) + " ms from " +
                                      std::to_string(stallFrom / 1000) + " ms";
            const std::int64_t resume = stallFrom + c.stallFor;
            // Until the stall the steps come on time; a step due during it comes
            // at the resume, and the clock goes on after it.
            const bool dueInStall = (resume - 1) / period * period >= stallFrom;
            std::size_t late = 0;
            while (late < steps.size() && steps[late] < stallFrom) ++late;
            ASSERT_EQ(late, static_cast<std::size_t>((stallFrom - 1) / period)) << where;
            ASSERT_LT(late + 3, steps.size()) << where;
            EXPECT_EQ(steps[late], dueInStall ? resume : (stallFrom + period - 1) / period * period) << where;
            for (std::size_t i = 1; i < steps.size(); ++i) {
                EXPECT_GE(steps[i] - steps[i - 1], period - DropClock::kMaxLag)
                    << where << ": steps at " << steps[i - 1] / 1000.0 << " and " << steps[i] / 1000.0 << " ms";
            }
        }
    }
}

TEST(DropClock, TheEarliestOfSeveralComesFirst) {
    GameState s = withTimer(3, 250);
    DropClock clock;
    clock.mirror(s, true, 0);
    s.timer(9).setInterval(150);
    s.timer(9).setEnabled(true);
    clock.mirror(s, true, 50'000);
    EXPECT_EQ(clock.next(), 200'000);
    EXPECT_EQ(clock.takeDue(300'000), 9);  // due at 200 ms
    EXPECT_EQ(clock.takeDue(300'000), 3);  // due at 250 ms
    EXPECT_EQ(clock.takeDue(300'000), std::nullopt);
    // Due at the same time: the lower number first.
    GameState both = withTimer(12, 150);
    both.timer(5).setInterval(150);
    both.timer(5).setEnabled(true);
    DropClock tie;
    tie.mirror(both, true, 0);
    EXPECT_EQ(ticks(tie, 0, 300'000), (std::vector<Tick>{{150'000, 5}, {150'000, 12}, {300'000, 5}, {300'000, 12}}));
}

}  // namespace
