#include "game/clock.h"

#include <algorithm>

namespace quellon {

void DropClock::mirror(const GameState& state, bool running, std::int64_t now) {
    for (int n = 1; n <= kDropTimers; ++n) {
        const DropTimer& model = state.timer(n);
        Entry& e = entries_[static_cast<std::size_t>(n - 1)];
        if (!running || !model.enabled()) {
            e.armed = false;
        } else if (!e.armed || e.starts != model.starts()) {
            e.armed = true;
            // A period of 0 would be due forever; the engine's shortest is 1 ms.
            e.period = std::int64_t{std::max(model.interval(), 1)} * 1000;
            e.due = now + e.period;
            e.starts = model.starts();
        }
    }
}

std::optional<int> DropClock::takeDue(std::int64_t now) {
    Entry* earliest = nullptr;
    int timer = 0;
    for (int n = 1; n <= kDropTimers; ++n) {
        Entry& e = entries_[static_cast<std::size_t>(n - 1)];
        if (e.armed && e.due <= now && (earliest == nullptr || e.due < earliest->due)) {
            earliest = &e;
            timer = n;
        }
    }
    if (earliest == nullptr) return std::nullopt;
    // The lag is that of the tick being taken: measured after adding a period,
    // a timer up to one period behind would tick again a moment later.
    if (now - earliest->due > kMaxLag) {
        earliest->due = now + earliest->period;
    } else {
        earliest->due += earliest->period;
    }
    return timer;
}

std::optional<std::int64_t> DropClock::next() const {
    std::optional<std::int64_t> first;
    for (const Entry& e : entries_) {
        if (e.armed && (!first || e.due < *first)) first = e.due;
    }
    return first;
}

std::optional<std::int64_t> DropClock::wait(std::int64_t now) const {
    const std::optional<std::int64_t> due = next();
    if (!due) return std::nullopt;
    return std::max<std::int64_t>(*due - now, 0);
}

}  // namespace quellon
