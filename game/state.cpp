#include "game/state.h"

#include <cstdio>
#include <cstdlib>

namespace quellon {

namespace {

// The counters that are whole numbers, by kind; kind 2 has none, kind 7's is 16 bits.
constexpr Number GameState::*kWholeCounters[kKinds] = {
    &GameState::turn1, nullptr, &GameState::turn3, &GameState::turn4, &GameState::turn5, &GameState::turn6, nullptr,
};

}  // namespace

std::int64_t GameState::turnCount(int kind) const {
    if (kind == 7) return turn7;
    const auto counter = kWholeCounters[static_cast<std::size_t>(kind - 1)];
    return counter ? value(this->*counter) : 0;
}

void GameState::setTurnCount(int kind, std::int64_t count) {
    if (kind == 7) {
        turn7 = static_cast<std::int16_t>(count);
    } else if (const auto counter = kWholeCounters[static_cast<std::size_t>(kind - 1)]) {
        this->*counter = count;
    }
}

void Board::blankUnmarked(std::int64_t last) {
    if (last >= kCells) {
        stray(last);
        last = kCells - 1;
    }
    for (std::int64_t i = 0; i <= last; ++i) {
        if (marks_[slot(i)] != Mark::Occupied) colours_[slot(i)] = Colour::Face;
    }
}

void Board::reset() {
    marks_.fill(Mark::Empty);
    colours_.fill(Colour::Face);
    for (int grey : {1, 8, 19}) colours_[slot(grey)] = Colour::LightGrey;
}

void Board::stray(std::int64_t index) const {
    ++strays_;
#ifdef QUELLON_STRICT_CELLS
    std::fprintf(stderr, "quellon: board cell %lld addressed; the board has cells 0 to %d\n",
                 static_cast<long long>(index), kCells - 1);
    std::abort();
#else
    (void)index;
#endif
}

}  // namespace quellon
