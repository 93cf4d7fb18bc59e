#include "game/state.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

template <typename Paint>
void Board::sweep(std::size_t first, std::size_t end, Paint paint) {
    // Every drop step sweeps most of the board, so the sweep goes in blocks of
    // a fixed length, which the compiler turns into vector code. A cell
    // painted twice comes out as painted once, so the last block reaches back
    // over the one before rather than leaving cells to go one by one.
    constexpr std::size_t kBlock = 16;
    const auto block = [&](std::size_t start) {
        Colour* colours = colours_.data() + start;
        const Mark* marks = marks_.data() + start;
        for (std::size_t k = 0; k < kBlock; ++k) colours[k] = paint(marks[k], colours[k]);
    };
    if (end - first < kBlock) {
        for (std::size_t i = first; i < end; ++i) colours_[i] = paint(marks_[i], colours_[i]);
        return;
    }
    std::size_t i = first;
    for (; i + kBlock <= end; i += kBlock) block(i);
    if (i < end) block(end - kBlock);
}

void Board::blankUnmarked(std::int64_t last) {
    if (last >= kCells) {
        stray(last);
        last = kCells - 1;
    }
    if (last < 0) return;
    sweep(0, slot(last) + 1, [](Mark mark, Colour colour) { return mark == Mark::Occupied ? colour : Colour::Face; });
}

void Board::colourMarked(std::int64_t first, std::int64_t last, Colour colour) {
    if (!contains(first) || !contains(last)) {
        stray(contains(first) ? last : first);
        return;
    }
    if (first <= last)
        sweep(slot(first), slot(last) + 1,
              [colour](Mark mark, Colour was) { return mark == Mark::Occupied ? colour : was; });
}

bool Board::rowMarked(int row) const {
    if (row < 0 || row >= kRows) {
        stray(static_cast<std::int64_t>(row) * kColumns);
        return false;
    }
    // Compared as one run of bytes: every lock checks eighteen rows.
    static constexpr auto kMarkedRow = [] {
        std::array<Mark, kColumns> marks{};
        marks.fill(Mark::Occupied);
        return marks;
    }();
    return std::memcmp(marks_.data() + slot(row * kColumns), kMarkedRow.data(), kColumns) == 0;
}

void Board::reset() {
    marks_.fill(Mark::Empty);
    colours_.fill(Colour::Face);
    for (int grey : {1, 8, 19}) colours_[slot(grey)] = Colour::LightGrey;
}

void Board::stray(std::int64_t index) const {
    ++strays_;
#ifdef QUELLON_STRICT_CELLS
    // No printf: its formatter alone would be the largest function of the
    // page's WebAssembly.
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    std::fputs("quellon: board cell ", stderr);
    std::fwrite(digits, 1, static_cast<std::size_t>(end - digits), stderr);
    static_assert(kCells == 264);
    std::fputs(" addressed; the board has cells 0 to 263\n", stderr);
    std::abort();
#else
    (void)index;
#endif
}

}  // namespace quellon
