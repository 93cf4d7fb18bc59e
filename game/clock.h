// The real clock behind the engine's 19 drop timers, for every shell: it
// keeps each timer's next due time, so that a shell needs one system timer,
// set to the earliest of them, whatever its own timers can do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "game/state.h"

namespace quellon {

// Times are microseconds of a steady clock that the shell reads.
class DropClock {
public:
    // How far a timer may lag and still make up the ticks it missed: a few
    // ticks of the fast drop, so that 1 ms keeps its pace when a wake-up
    // comes late. A timer further behind (the program was held) ticks once
    // and counts its period afresh from then, instead of firing a burst.
    static constexpr std::int64_t kMaxLag = 50'000;

    // Follows the engine's timers: a timer that was switched on, or whose
    // interval was set while it ran, counts its period from `now` again.
    // Nothing runs while `running` is false (a box is open, the program
    // ended); afterwards every timer counts afresh.
    void mirror(const GameState& state, bool running, std::int64_t now);

    // The running timer that is due at `now`, if any, earliest first (the
    // lower number on a tie). Each call takes one tick.
    std::optional<int> takeDue(std::int64_t now);

    // When the next tick falls, if any timer runs.
    std::optional<std::int64_t> next() const;
    // How long after `now` that is, 0 once it is due: what a shell sets its
    // one system timer to.
    std::optional<std::int64_t> wait(std::int64_t now) const;

    // Drop timer n (1 to 19): whether it runs, and its period.
    bool runs(int timer) const { return entry(timer).armed; }
    std::int64_t period(int timer) const { return entry(timer).period; }

private:
    struct Entry {
        bool armed = false;
        std::int64_t due = 0;
        std::int64_t period = 0;
        std::uint64_t starts = 0;
    };
    const Entry& entry(int timer) const { return entries_[static_cast<std::size_t>(timer - 1)]; }

    std::array<Entry, kDropTimers> entries_{};
};

}  // namespace quellon
