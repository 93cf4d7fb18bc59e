// The pieces: seven kinds, nineteen orientations, as constant data. Orientation
// n is driven by drop timer n. Offsets are cell-index steps from the piece's
// anchor: 11 per row down, 1 per column right.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quellon {

inline constexpr int kKinds = 7;
inline constexpr int kOrientations = 19;

// The seven shapes, numbered as the window variable `kind` holds them.
enum class Shape : int { T = 1, Square, Bar, S, Z, L, J };

inline constexpr std::array<Shape, kKinds> kShapes{Shape::T, Shape::Square, Shape::Bar, Shape::S,
                                                   Shape::Z, Shape::L,      Shape::J};

constexpr int number(Shape shape) { return static_cast<int>(shape); }

struct Orientation {
    Shape shape;
    // The four cells, in the order the drop step records them.
    std::array<int, 4> cells;
    // The cells that a move one row down newly enters.
    std::array<int, 4> landing;
    int landingCount;
    // The piece may fall while anchor + boundOffset + 11 * paintRow stays
    // below 219 (strict) or at most 219.
    int boundOffset;
    bool strictBound;
    // The repaint sweep runs from cell 0 to anchor + sweepLimit + 11 * fallRow.
    int sweepLimit;
    // Wall tests: a left move needs (anchor + leftTest) mod 11 != 0, a right
    // move (anchor + rightTest) mod 11 != 10.
    int leftTest;
    int rightTest;

    std::span<const int> landingCells() const {
        return std::span<const int>(landing).first(static_cast<std::size_t>(landingCount));
    }
};

// Indexed by orientation number - 1.
// clang-format off
inline constexpr std::array<Orientation, kOrientations> kOrientationTable{{
    //  shape       cells              landing             n  bound strict sweep left right
    {Shape::T,      {0, 1, 2, 12},     {0, 2, 12, 0},      3, 12, true,  3,  0,  2},   // 1
    {Shape::T,      {0, 1, -10, 12},   {0, 12, 0, 0},      2, 12, false, 3,  0,  1},   // 2
    {Shape::T,      {0, 1, 2, -10},    {0, 1, 2, 0},       3, 2,  false, 3,  0,  2},   // 3
    {Shape::Square, {0, 1, 11, 12},    {11, 12, 0, 0},     2, 12, false, 3,  0,  1},   // 4
    {Shape::Bar,    {0, 1, 2, 3},      {0, 1, 2, 3},       4, 0,  true,  3,  0,  3},   // 5
    {Shape::Bar,    {0, 11, 22, 33},   {33, 0, 0, 0},      1, 33, false, 33, 0,  0},   // 6
    {Shape::T,      {12, 1, 2, -10},   {2, 12, 0, 0},      2, 12, false, 3,  1,  2},   // 7
    {Shape::S,      {0, 11, 12, 23},   {11, 23, 0, 0},     2, 0,  true,  23, 0,  1},   // 8
    {Shape::S,      {1, 2, 11, 12},    {2, 11, 12, 0},     3, 0,  true,  23, 0,  2},   // 9
    {Shape::Z,      {0, 11, 10, 21},   {11, 21, 0, 0},     2, 0,  true,  11, -1, 0},   // 10
    {Shape::Z,      {-1, 11, 10, -2},  {-2, 10, 11, 0},    3, 0,  true,  22, -2, 11},  // 11
    {Shape::L,      {0, 1, 2, 11},     {1, 2, 11, 0},      3, 12, false, 3,  0,  2},   // 12
    {Shape::L,      {0, 1, 23, 12},    {0, 23, 0, 0},      2, 23, false, 23, 0,  1},   // 13
    {Shape::L,      {10, 11, 12, 1},   {10, 11, 12, 0},    3, 10, false, 3,  10, 1},   // 14
    {Shape::L,      {1, 12, 23, 24},   {23, 24, 0, 0},     2, 23, false, 24, 1,  2},   // 15
    {Shape::J,      {0, 1, 2, 13},     {0, 1, 13, 0},      3, 13, false, 3,  0,  2},   // 16
    {Shape::J,      {0, 1, 11, 22},    {1, 22, 0, 0},      2, 22, false, 23, 0,  1},   // 17
    {Shape::J,      {13, 11, 12, 0},   {11, 12, 13, 0},    3, 11, false, 3,  0,  2},   // 18
    {Shape::J,      {0, 11, 22, 21},   {21, 22, 0, 0},     2, 21, false, 24, -1, 0},   // 19
}};
// clang-format on

constexpr const Orientation& orientation(int n) { return kOrientationTable[static_cast<std::size_t>(n - 1)]; }

// One quarter (or half) turn: the timer switch and the cells whose colour
// changes, as offsets in the row where the piece was last drawn.
struct Turn {
    int from;
    int to;
    std::array<int, 3> erased;
    int erasedCount;
    std::array<int, 3> painted;
    int paintedCount;

    std::span<const int> erasedCells() const {
        return std::span<const int>(erased).first(static_cast<std::size_t>(erasedCount));
    }
    std::span<const int> paintedCells() const {
        return std::span<const int>(painted).first(static_cast<std::size_t>(paintedCount));
    }
};

struct Kind {
    int spawnOrientation;
    int spawnTimer;   // same number as the spawn orientation
    int turnModulus;  // 0: the kind does not turn
    // Indexed by counter mod turnModulus: the turn that this remainder selects.
    std::array<Turn, 4> turns;
};

// Indexed by kind - 1, in the order of Shape.
// clang-format off
inline constexpr std::array<Kind, kKinds> kKindTable{{
    {1, 1, 4, {{
        {7, 1, {-10}, 1, {0}, 1},
        {1, 2, {2}, 1, {-10}, 1},
        {2, 3, {12}, 1, {2}, 1},
        {3, 7, {0}, 1, {12}, 1},
    }}},
    {4, 4, 0, {}},
    {5, 5, 2, {{
        {6, 5, {11, 22, 33}, 3, {1, 2, 3}, 3},
        {5, 6, {1, 2, 3}, 3, {11, 22, 33}, 3},
    }}},
    {8, 8, 2, {{
        {9, 8, {1, 2}, 2, {0, 23}, 2},
        {8, 9, {0, 23}, 2, {1, 2}, 2},
    }}},
    {10, 10, 2, {{
        {11, 10, {-1, -2}, 2, {0, 21}, 2},
        {10, 11, {0, 21}, 2, {-1, -2}, 2},
    }}},
    {12, 12, 4, {{
        {15, 12, {12, 23, 24}, 3, {0, 2, 11}, 3},
        {12, 13, {11, 2}, 2, {12, 23}, 2},
        {13, 14, {0, 23}, 2, {10, 11}, 2},
        {14, 15, {10, 11}, 2, {23, 24}, 2},
    }}},
    {16, 16, 4, {{
        {19, 16, {11, 21, 22}, 3, {1, 2, 13}, 3},
        {16, 17, {13, 2}, 2, {11, 22}, 2},
        {17, 18, {1, 22}, 2, {12, 13}, 2},
        {18, 19, {12, 13}, 2, {22, 21}, 2},
    }}},
}};
// clang-format on

constexpr const Kind& kindInfo(Shape shape) { return kKindTable[static_cast<std::size_t>(number(shape) - 1)]; }

// The preview (4 columns by 3 rows) of each next-kind id, that is kind - 1.
inline constexpr std::array<std::array<int, 4>, kKinds> kPreviewPatterns{{
    {4, 5, 6, 9},
    {1, 2, 5, 6},
    {4, 5, 6, 7},
    {0, 4, 5, 9},
    {1, 4, 5, 8},
    {0, 1, 2, 4},
    {4, 5, 6, 10},
}};

}  // namespace quellon
