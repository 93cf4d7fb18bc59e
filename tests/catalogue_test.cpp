// The piece tables are hand-typed constants: check them against geometry,
// so that a typo in one offset cannot hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "game/catalogue.h"

namespace quellon {
namespace {

using Cell = std::pair<int, int>;  // (row, column) relative to the anchor

// Columns reach from -2 to 3 of the anchor, so each offset has one reading.
Cell decode(int offset) {
    // Adding 2 moves columns -2 to 3 onto 0 to 5, so the division cannot slip into a neighbouring
    // row. Adding 22, two whole rows, keeps the dividend from going negative, where division would
    // round towards zero; the -2 takes them off again. Offset 9 gives 33 / 11 - 2 = row 1, column
    // -2; offset -12 gives 12 / 11 - 2 = row -1, column -1.
    const int row = (offset + 2 + 22) / 11 - 2;
    return {row, offset - 11 * row};
}

std::set<Cell> shape(std::span<const int> offsets) {
    std::set<Cell> cells;
    for (int k : offsets) cells.insert(decode(k));
    return cells;
}

// The same cells moved so that the topmost row and leftmost column are 0.
std::set<Cell> normalised(const std::set<Cell>& cells) {
    int top = 99, left = 99;
    for (auto [r, c] : cells) {
        top = std::min(top, r);
        left = std::min(left, c);
    }
    std::set<Cell> out;
    for (auto [r, c] : cells) out.insert({r - top, c - left});
    return out;
}

// Rows grow downwards, so (0, 1), right of the origin, goes to (1, 0), below it. The turn can
// leave negative columns, which normalised shifts back to 0.
std::set<Cell> clockwise(const std::set<Cell>& cells) {
    std::set<Cell> out;
    for (auto [r, c] : cells) out.insert({c, -r});
    return normalised(out);
}

// The opposite turn: (0, 1) goes to (-1, 0), above the origin.
std::set<Cell> counterClockwise(const std::set<Cell>& cells) {
    std::set<Cell> out;
    for (auto [r, c] : cells) out.insert({-c, r});
    return normalised(out);
}

std::set<int> asSet(std::span<const int> offsets) { return {offsets.begin(), offsets.end()}; }

std::string nameOf(Shape piece) { return "shape " + std::to_string(number(piece)); }

// Lists the orientation that each remainder leads to, starting with remainder 0.
std::vector<int> cycleOf(Shape piece) {
    std::vector<int> cycle;
    const Kind& info = kindInfo(piece);
    for (int r = 0; r < info.turnModulus; ++r) cycle.push_back(info.turns[static_cast<std::size_t>(r)].to);
    return cycle;
}

TEST(Catalogue, EveryOrientationHasFourCellsAndItsLandingCells) {
    for (int n = 1; n <= kOrientations; ++n) {
        SCOPED_TRACE("orientation " + std::to_string(n));
        const Orientation& o = orientation(n);
        const std::set<int> cells = asSet(o.cells);
        // A set drops repeats, so an offset typed twice would leave fewer than 4.
        EXPECT_EQ(cells.size(), 4u);
        std::set<int> landing;
        for (int k : cells) {
            // 11 further on is the cell one row down. A cell with another cell of the piece under
            // it cannot land: of 0 and 11, only 11 stays.
            if (!cells.contains(k + 11)) landing.insert(k);
        }
        EXPECT_EQ(asSet(o.landingCells()), landing);
    }
}

TEST(Catalogue, WallTestsLookAtTheOutermostColumns) {
    for (int n = 1; n <= kOrientations; ++n) {
        SCOPED_TRACE("orientation " + std::to_string(n));
        const Orientation& o = orientation(n);
        int left = 99, right = -99;
        for (auto [r, c] : shape(o.cells)) {
            left = std::min(left, c);
            right = std::max(right, c);
        }
        // Only the column is compared, so the test cell may lie in another row than the outermost
        // cell.
        EXPECT_EQ(decode(o.leftTest).second, left);
        EXPECT_EQ(decode(o.rightTest).second, right);
    }
}

TEST(Catalogue, TurnsStepThroughQuarterTurnsOfOneShape) {
    struct Case {
        Shape piece;
        std::vector<int> cycle;
        bool clockwise;
    };
    // Bar, S and Z have two orientations and look the same after a half turn, so for them either
    // direction would pass. The flag matters for T, L and J.
    const Case cases[] = {
        {Shape::T, {1, 2, 3, 7}, true}, {Shape::Bar, {5, 6}, true},         {Shape::S, {8, 9}, true},
        {Shape::Z, {10, 11}, true},     {Shape::L, {12, 13, 14, 15}, true}, {Shape::J, {16, 17, 18, 19}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.piece));
        ASSERT_EQ(cycleOf(c.piece), c.cycle);
        EXPECT_EQ(kindInfo(c.piece).spawnOrientation, c.cycle.front());
        for (std::size_t i = 0; i < c.cycle.size(); ++i) {
            const int from = c.cycle[i];
            // The remainder closes the cycle: for T, the step after 7 leads back to 1.
            const int to = c.cycle[(i + 1) % c.cycle.size()];
            EXPECT_EQ(orientation(from).shape, c.piece);
            // Both shapes are moved to the corner first, because a turn may shift the cells
            // relative to the anchor.
            const std::set<Cell> before = normalised(shape(orientation(from).cells));
            const std::set<Cell> after = normalised(shape(orientation(to).cells));
            EXPECT_EQ(after, c.clockwise ? clockwise(before) : counterClockwise(before))
                << "from " << from << " to " << to;
        }
    }
}

TEST(Catalogue, TurnsRepaintExactlyTheCellsInWhichTheOrientationsDiffer) {
    for (Shape piece : kShapes) {
        const Kind& info = kindInfo(piece);
        for (int r = 0; r < info.turnModulus; ++r) {
            const Turn& t = info.turns[static_cast<std::size_t>(r)];
            SCOPED_TRACE(nameOf(piece) + " remainder " + std::to_string(r));
            const std::vector<int> cycle = cycleOf(piece);
            // The turn must start from the orientation before its target in the cycle. Adding the
            // modulus keeps the index from going negative: remainder 0 of 4 gives index 3.
            EXPECT_EQ(t.from, cycle[static_cast<std::size_t>((r + info.turnModulus - 1) % info.turnModulus)]);
            // Offsets are compared as they stand, not normalised, since the turn repaints cells
            // around one fixed anchor.
            const std::set<int> from = asSet(orientation(t.from).cells);
            const std::set<int> to = asSet(orientation(t.to).cells);
            std::set<int> erased, painted;
            // set_difference needs sorted input, which std::set provides. A cell in both
            // orientations lands in neither result.
            std::ranges::set_difference(from, to, std::inserter(erased, erased.end()));
            std::ranges::set_difference(to, from, std::inserter(painted, painted.end()));
            EXPECT_EQ(asSet(t.erasedCells()), erased);
            EXPECT_EQ(asSet(t.paintedCells()), painted);
        }
    }
}

TEST(Catalogue, PreviewShowsEachKindInItsSpawnOrientation) {
    for (Shape piece : kShapes) {
        SCOPED_TRACE(nameOf(piece));
        std::set<Cell> preview;
        // Shape numbers start at 1, the pattern table at 0.
        for (int cell : kPreviewPatterns[static_cast<std::size_t>(number(piece) - 1)]) {
            // The preview is 4 cells wide: cell 6 is row 1, column 2.
            preview.insert({cell / 4, cell % 4});
        }
        EXPECT_EQ(preview.size(), 4u);
        EXPECT_EQ(normalised(preview), normalised(shape(orientation(kindInfo(piece).spawnOrientation).cells)));
        // A kind's spawn timer carries the same number as its spawn orientation.
        EXPECT_EQ(kindInfo(piece).spawnTimer, kindInfo(piece).spawnOrientation);
    }
}

}  // namespace
}  // namespace quellon
