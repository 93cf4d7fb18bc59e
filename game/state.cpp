#include "game/state.h"

#include <cstdio>
#include <cstdlib>

namespace quellon {

namespace {

// The counters that are whole numbers, in the order of Shape; the square has
// none, and the J's is 16 bits wide.
constexpr Number GameState::*kWholeCounters[kKinds] = {
    &GameState::turn1, nullptr, &GameState::turn3, &GameState::turn4, &GameState::turn5, &GameState::turn6, nullptr,
};

}  // namespace

std::int64_t GameState::turnCount(Shape shape) const {
    if (shape == Shape::J) return turn7;
    const auto counter = kWholeCounters[static_cast<std::size_t>(number(shape) - 1)];
    return counter ? value(this->*counter) : 0;
}

void GameState::setTurnCount(Shape shape, std::int64_t count) {
    if (shape == Shape::J) {
        turn7 = static_cast<std::int16_t>(count);
    } else if (const auto counter = kWholeCounters[static_cast<std::size_t>(number(shape) - 1)]) {
        this->*counter = count;
    }
}

void Board::blankUnmarked(std::int64_t last) {
    if (last >= kCells) {
        stray(last);
        last = kCells - 1;
    }
    if (last < 0) return;
    // Every drop step sweeps most of the board, so the sweep goes in blocks of
    // a fixed length, which the compiler turns into vector code; the cells
    // past the last whole block follow one by one.
    constexpr std::size_t kBlock = 16;
    const std::size_t end = slot(last) + 1;
    std::size_t i = 0;
    for (; i + kBlock <= end; i += kBlock) {
        for (std::size_t k = i; k < i + kBlock; ++k) {
            colours_[k] = marks_[k] == Mark::Occupied ? colours_[k] : Colour::Face;
        }
    }
    for (; i < end; ++i) {
        if (marks_[i] != Mark::Occupied) colours_[i] = Colour::Face;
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
