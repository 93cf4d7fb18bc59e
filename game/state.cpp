#include "game/state.h"

#include <cstdio>
#include <cstdlib>

namespace quellon {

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
