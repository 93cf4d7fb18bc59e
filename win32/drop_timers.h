// The real clocks behind the engine's 19 drop timers. SetTimer cannot go
// below 10 ms (15.6 in practice), too slow for the fast drop, so the window
// keeps the due times itself and the message loop waits on one waitable
// timer set to the earliest of them, on the window's own thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "game/state.h"

namespace quellon::win32 {

// Times are in microseconds of a steady clock.
class DropSchedule {
public:
    // Follows the engine's timers: a timer that was switched on, or whose
    // interval was set while it ran, counts its period from `now` again.
    void mirror(const GameState& state, bool running, std::int64_t now);

    // The enabled timer that is due at `now`, if any, earliest first. Its
    // next tick is one period after this one; a timer that fell far behind
    // (the window was held) starts over from `now` instead of catching up.
    std::optional<int> takeDue(std::int64_t now);

    // When the next tick falls, if any timer runs.
    std::optional<std::int64_t> next() const;

private:
    struct Entry {
        bool armed = false;
        std::int64_t due = 0;
        std::int64_t period = 0;
        std::uint64_t starts = 0;
    };
    std::array<Entry, kDropTimers> entries_{};
};

}  // namespace quellon::win32
