// The window's clocks behind the drop timers: when each tick falls, on a
// clock that the test moves by hand (microseconds).
#include "win32/drop_timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quellon::GameState;
using quellon::win32::DropSchedule;

// The ticks that fall due from `from` to `to`, walking the clock 100 us at a
// time as the message loop would wake, as (time, timer) pairs.
std::vector<std::pair<std::int64_t, int>> ticks(DropSchedule& schedule, std::int64_t from, std::int64_t to) {
    std::vector<std::pair<std::int64_t, int>> due;
    for (std::int64_t now = from; now <= to; now += 100) {
        while (const auto timer = schedule.takeDue(now)) due.emplace_back(now, *timer);
    }
    return due;
}

TEST(DropSchedule, AnEnabledTimerTicksOncePerPeriod) {
    GameState s;
    s.timer(4).setInterval(350);
    s.timer(4).setEnabled(true);
    DropSchedule schedule;
    schedule.mirror(s, true, 0);
    EXPECT_EQ(schedule.next(), 350'000);
    const auto due = ticks(schedule, 0, 1'100'000);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0], std::make_pair(std::int64_t{350'000}, 4));
    EXPECT_EQ(due[2].first, 1'050'000);
}

TEST(DropSchedule, NothingIsDueWhileStoppedOrHeld) {
    GameState s;
    DropSchedule schedule;
    schedule.mirror(s, true, 0);
    EXPECT_EQ(schedule.next(), std::nullopt);
    s.timer(1).setEnabled(true);
    // A box is open: the timer waits, and counts its period afresh after.
    schedule.mirror(s, false, 0);
    EXPECT_TRUE(ticks(schedule, 0, 1'000'000).empty());
    schedule.mirror(s, true, 1'000'000);
    EXPECT_EQ(schedule.next(), 1'350'000);
}

TEST(DropSchedule, ANewIntervalStartsTheCountOver) {
    GameState s;
    s.timer(2).setEnabled(true);
    DropSchedule schedule;
    schedule.mirror(s, true, 0);
    // The fast drop: every interval becomes 1 ms at 100 ms.
    s.timer(2).setInterval(1);
    schedule.mirror(s, true, 100'000);
    EXPECT_EQ(schedule.next(), 101'000);
    // Mirroring again without a change keeps the count.
    schedule.mirror(s, true, 100'500);
    EXPECT_EQ(schedule.next(), 101'000);
}

// A late wake-up catches up on the ticks it missed, so that 1 ms keeps its
// pace; a timer held far longer starts over instead of firing a burst.
TEST(DropSchedule, LateWakeUpsCatchUpOnlyALittle) {
    GameState s;
    s.timer(7).setInterval(1);
    s.timer(7).setEnabled(true);
    DropSchedule schedule;
    schedule.mirror(s, true, 0);
    int caughtUp = 0;
    while (schedule.takeDue(4'000)) ++caughtUp;
    EXPECT_EQ(caughtUp, 4);  // 1, 2, 3 and 4 ms
    int burst = 0;
    while (schedule.takeDue(1'000'000)) ++burst;
    EXPECT_EQ(burst, 1);
    EXPECT_EQ(schedule.next(), 1'001'000);
}

TEST(DropSchedule, TheEarliestOfSeveralComesFirst) {
    GameState s;
    s.timer(3).setInterval(250);
    s.timer(3).setEnabled(true);
    DropSchedule schedule;
    schedule.mirror(s, true, 0);
    s.timer(9).setInterval(150);
    s.timer(9).setEnabled(true);
    schedule.mirror(s, true, 50'000);
    EXPECT_EQ(schedule.takeDue(300'000), 9);  // due at 200 ms
    EXPECT_EQ(schedule.takeDue(300'000), 3);  // due at 250 ms
    EXPECT_EQ(schedule.takeDue(300'000), std::nullopt);
}

}  // namespace
