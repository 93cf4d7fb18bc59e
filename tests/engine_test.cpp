// Engine rules that scenarios cannot reach easily: states set up directly,
// tens of thousands of turns, events arriving while a box is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>

#include "game/answering.h"
#include "tests/support/fake_platform.h"

namespace quellon {
namespace {

using test::FakePlatform;

std::vector<int> redCells(const GameState& s) {
    std::vector<int> red;
    for (int i = 0; i < kCells; ++i) {
        if (s.board.colour(i) == Colour::Red) red.push_back(i);
    }
    return red;
}

std::vector<int> enabledTimers(const GameState& s) {
    std::vector<int> on;
    for (int n = 1; n <= kDropTimers; ++n) {
        if (s.timer(n).enabled()) on.push_back(n);
    }
    return on;
}

// A game whose first piece is `piece` at its spawn place: New brings a T,
// whose lock on a prepared stack spawns the previewed shape.
class EngineTest : public ::testing::Test {
protected:
    FakePlatform platform;
    AnsweredEngine game{platform};

    void spawnShape(Shape piece) {
        platform.fractions = {(number(piece) - 1 + 0.5) / 7.0, 0.0};  // the next shape, then the T's column 0
        game.menu(MenuCommand::New);
        // Block the T at once: its landing cells 22, 24 and 34 are occupied.
        for (int cell : {22, 24, 34}) game.editState().board.setMark(cell, Mark::Occupied);
        ASSERT_EQ(game.tick(1), TickOutcome::Locked);
        // Clear what that piece left, so only the new piece shows. (It never
        // moved, so its lock marked the cell of the unset pieceCell, 0.)
        Board& board = game.editState().board;
        for (int cell : {0, 22, 24, 34}) board.setMark(cell, Mark::Free);
        for (int cell : {11, 12, 13, 23, 22, 24, 34}) board.setColour(cell, Colour::Face);
        ASSERT_EQ(value(game.editState().kind), number(piece));
    }
};

TEST_F(EngineTest, TurnThatWouldReachAboveTheBoardIsRefused) {
    // The Z moved left until its anchor cell is in column 1 of row 0: the
    // turn to orientation 11 would paint cells -1 and 0 of anchor 1.
    spawnShape(Shape::Z);
    game.typed(U'4');
    game.typed(U'4');
    ASSERT_EQ(value(game.editState().anchor), 1);
    const GameState before = game.editState();
    game.typed(U'6');
    const GameState& after = game.editState();
    EXPECT_EQ(after.turn5, before.turn5);
    EXPECT_EQ(enabledTimers(after), std::vector<int>{10});
    EXPECT_EQ(redCells(after), redCells(before));
    EXPECT_EQ(after.board.strayAccesses(), 0u);

    // One row lower the same turn stays on the board and is taken.
    ASSERT_EQ(game.tick(10), TickOutcome::Moved);
    game.typed(U'6');
    EXPECT_EQ(value(game.editState().turn5), 1);
    EXPECT_EQ(enabledTimers(game.editState()), std::vector<int>{11});
}

TEST_F(EngineTest, MoveThatWouldReachOutsideTheBoardIsRefused) {
    // Orientation 10's wall test passes at anchor 0 (-1 mod 11 is -1), but
    // the moved piece would have a cell at -1.
    spawnShape(Shape::Z);
    GameState& s = game.editState();
    s.anchor = 0;
    game.typed(U'4');
    EXPECT_EQ(value(s.anchor), 0);
    EXPECT_EQ(s.board.strayAccesses(), 0u);
    // One row lower the cell would be 10, on the board: the move is taken.
    s.fallRow = 2;
    s.paintRow = 2;
    game.typed(U'4');
    EXPECT_EQ(value(s.anchor), -1);
}

// Each of the nineteen orientations: its width, and how far its drop step's
// repaint sweep reaches past its anchor in the row it falls from.
struct OrientationCase {
    int orientation;
    Shape shape;
    int width;  // columns the piece spans
    int sweep;  // the sweep ends at anchor + sweep + 11 * fallRow
};

void PrintTo(const OrientationCase& c, std::ostream* out) { *out << "orientation " << c.orientation; }

class Orientation : public EngineTest, public ::testing::WithParamInterface<OrientationCase> {
protected:
    // The piece turned into the case's orientation, a few rows down, where
    // every turn has room.
    void spawnTurned() {
        const OrientationCase& c = GetParam();
        spawnShape(c.shape);
        for (int row = 0; row < 4; ++row) ASSERT_EQ(game.tick(*enabledTimer(game.editState())), TickOutcome::Moved);
        for (int turn = 0; turn < 4 && enabledTimer(game.editState()) != c.orientation; ++turn) game.typed(U'6');
        ASSERT_EQ(enabledTimer(game.editState()), c.orientation);
    }

    // The columns of the four cells where the drop step last drew the piece.
    // (The board may keep a stale red cell that a move left behind.)
    std::vector<int> pieceColumns() const {
        std::vector<int> c;
        for (const Number& cell : game.state().pieceCell) c.push_back(static_cast<int>(value(cell) % kColumns));
        return c;
    }
};

// "4" takes the piece left until its leftmost cell is in column 0, "5"
// right until its rightmost is in column 10, one column per key, and every
// key beyond is refused.
TEST_P(Orientation, MovesSidewaysToBothWalls) {
    const OrientationCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(spawnTurned());

    for (const auto& [key, step, wall] : {std::tuple{U'4', -1, 0}, std::tuple{U'5', 1, kColumns - 1}}) {
        SCOPED_TRACE(step < 0 ? "left" : "right");
        int moves = 0;
        for (int press = 0; press < kColumns + 2; ++press) {
            const std::int64_t before = value(game.editState().anchor);
            game.typed(key);
            const std::int64_t after = value(game.editState().anchor);
            if (after == before) continue;
            ASSERT_EQ(after, before + step) << "a key moved the piece by more than a column";
            ++moves;
        }
        // The next drop step draws the piece where it now is.
        ASSERT_EQ(game.tick(c.orientation), TickOutcome::Moved);
        const std::vector<int> now = pieceColumns();
        ASSERT_EQ(now.size(), 4u);
        const auto [low, high] = std::minmax_element(now.begin(), now.end());
        EXPECT_EQ(*high - *low + 1, c.width);
        EXPECT_EQ(step < 0 ? *low : *high, wall);
        EXPECT_GT(moves, 0);
        EXPECT_EQ(enabledTimer(game.editState()), c.orientation);
    }
}

// The sweep turns every unmarked cell from cell 0 to its end back to the
// face colour: a stale grey cell one past the end stays, one at the end goes.
TEST_P(Orientation, DropStepSweepsToItsLimit) {
    const OrientationCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(spawnTurned());
    GameState& s = game.editState();
    const std::int64_t end = value(s.anchor) + c.sweep + 11 * value(s.fallRow);
    std::vector<int> piece;
    for (const Number& cell : s.pieceCell) piece.push_back(static_cast<int>(value(cell)));
    std::vector<int> stale;
    for (int i = 0; i < 22 * kColumns; ++i) {
        if (s.board.occupied(i) || s.board.colour(i) == Colour::Red) continue;
        s.board.setColour(i, Colour::LightGrey);
        stale.push_back(i);
    }
    ASSERT_EQ(game.tick(c.orientation), TickOutcome::Moved);
    for (const Number& cell : s.pieceCell) piece.push_back(static_cast<int>(value(cell)));
    for (int i : stale) {
        if (std::find(piece.begin(), piece.end(), i) != piece.end()) continue;  // the piece's cells now
        EXPECT_EQ(s.board.colour(i), i <= end ? Colour::Face : Colour::LightGrey) << "cell " << i << ", end " << end;
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, Orientation,
                         ::testing::Values(OrientationCase{1, Shape::T, 3, 3}, OrientationCase{2, Shape::T, 2, 3},
                                           OrientationCase{3, Shape::T, 3, 3}, OrientationCase{7, Shape::T, 2, 3},
                                           OrientationCase{4, Shape::Square, 2, 3},
                                           OrientationCase{5, Shape::Bar, 4, 3}, OrientationCase{6, Shape::Bar, 1, 33},
                                           OrientationCase{8, Shape::S, 2, 23}, OrientationCase{9, Shape::S, 3, 23},
                                           OrientationCase{10, Shape::Z, 2, 11}, OrientationCase{11, Shape::Z, 3, 22},
                                           OrientationCase{12, Shape::L, 3, 3}, OrientationCase{13, Shape::L, 2, 23},
                                           OrientationCase{14, Shape::L, 3, 3}, OrientationCase{15, Shape::L, 2, 24},
                                           OrientationCase{16, Shape::J, 3, 3}, OrientationCase{17, Shape::J, 2, 23},
                                           OrientationCase{18, Shape::J, 3, 3}, OrientationCase{19, Shape::J, 2, 24}),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) {
                             return std::to_string(info.param.orientation);
                         });

TEST_F(EngineTest, Turn7WrapsToZeroAfter32767AndKeepsTheCycle) {
    spawnShape(Shape::J);
    const std::vector<int> spawnRed = redCells(game.editState());
    for (int i = 0; i < 32767; ++i) game.typed(U'6');
    EXPECT_EQ(game.editState().turn7, 32767);
    EXPECT_EQ(enabledTimers(game.editState()), std::vector<int>{19});
    game.typed(U'6');
    EXPECT_EQ(game.editState().turn7, 0);
    EXPECT_EQ(enabledTimers(game.editState()), std::vector<int>{16});
    EXPECT_EQ(redCells(game.editState()), spawnRed);
}

TEST_F(EngineTest, OnePassClearsRowsThatAreNotAdjacent) {
    // Play never holds two full rows this far apart, so the board is set up:
    // row 15 full, row 19 full once the square locks at its left end, and a
    // mark of its own in each row between, to follow them down.
    spawnShape(Shape::Square);
    GameState& s = game.editState();
    Board& board = s.board;
    const auto fill = [&](int row, int fromColumn) {
        for (int c = fromColumn; c < kColumns; ++c) {
            board.setMark(row * kColumns + c, Mark::Occupied);
            board.setColour(row * kColumns + c, Colour::Red);
        }
    };
    fill(15, 0);
    fill(19, 2);
    for (int row : {14, 16, 17, 18}) board.setMark(row * kColumns + row - 10, Mark::Occupied);
    s.anchor = 0;
    s.fallRow = s.paintRow = 19;
    s.pieceCell = {198, 199, 209, 210};                                   // drawn at rows 18 and 19, columns 0 and 1
    for (int cell : {3, 4, 14, 15}) board.setColour(cell, Colour::Face);  // not at its spawn any more
    platform.log.clear();

    ASSERT_EQ(game.tick(4), TickOutcome::Locked);

    EXPECT_EQ(s.score, "20");
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "sound fire.wav"), 2);
    // Row 15 went first, taking rows 2 to 14 down with it; then row 19.
    const auto marked = [&](int row) {
        std::vector<int> columns;
        for (int c = 0; c < kColumns; ++c) {
            if (board.occupied(row * kColumns + c)) columns.push_back(c);
        }
        return columns;
    };
    EXPECT_EQ(marked(19), (std::vector<int>{0, 1, 8}));  // row 18 with the square's upper half
    EXPECT_EQ(marked(18), std::vector<int>{7});          // row 17
    EXPECT_EQ(marked(17), std::vector<int>{6});          // row 16
    EXPECT_EQ(marked(16), std::vector<int>{4});          // row 14, moved twice
    EXPECT_EQ(marked(15), std::vector<int>{});
}

// A platform whose boxes try to feed the engine more events, as a window's
// nested event loop would.
class MeddlingPlatform : public FakePlatform {
public:
    AnsweredEngine* engine = nullptr;
    Answer messageBox(const MessageBox& box) override {
        if (engine) {
            engine->typed(U'1');
            engine->typed(U'4');
            for (int n = 1; n <= kDropTimers; ++n) engine->tick(n);
            engine->menu(MenuCommand::Quit);
        }
        return FakePlatform::messageBox(box);
    }
};

TEST(EngineEvents, NothingReachesTheGameWhileABoxIsOpen) {
    MeddlingPlatform platform;
    platform.fractions = {0.0, 0.5};
    AnsweredEngine engine(platform);
    engine.menu(MenuCommand::New);
    const GameState before = engine.state();
    platform.engine = &engine;
    engine.typed(U'+');  // the pause box
    const GameState& after = engine.state();
    EXPECT_FALSE(engine.ended());
    EXPECT_EQ(after.anchor, before.anchor);
    EXPECT_EQ(after.fallRow, before.fallRow);
    EXPECT_EQ(after.timer(1).interval(), before.timer(1).interval());
    EXPECT_EQ(value(after.pauseAnswer), 6);
}

TEST(EngineEvents, NoEventIsTakenAfterTheProgramEnded) {
    FakePlatform platform;
    AnsweredEngine engine(platform);
    engine.menu(MenuCommand::New);
    engine.menu(MenuCommand::Quit);
    ASSERT_TRUE(engine.ended());
    const GameState before = engine.state();
    engine.typed(U'-');
    engine.menu(MenuCommand::New);
    EXPECT_EQ(engine.tick(1), TickOutcome::Idle);
    EXPECT_EQ(engine.state().fallRow, before.fallRow);
    EXPECT_EQ(platform.log.back(), "end");
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "restart"), 0);
}

TEST(EngineEvents, TicksOfTimersThatAreNotRunningAreIgnored) {
    FakePlatform platform;
    AnsweredEngine engine(platform);
    engine.menu(MenuCommand::New);
    for (int n : {0, 2, 5, 19, 20, -1}) EXPECT_EQ(engine.tick(n), TickOutcome::Idle) << n;
    EXPECT_EQ(value(engine.state().fallRow), 1);
    EXPECT_EQ(engine.tick(1), TickOutcome::Moved);
}

// A real timer restarts its count exactly when the engine's starts() moves:
// at a switch-on and at a new interval while it runs, never at a tick.
TEST(DropTimers, StartsCountWhatRestartsARealTimer) {
    FakePlatform platform;
    platform.fractions = {0.0, 0.0};  // the next piece is a T too
    AnsweredEngine engine(platform);
    const auto starts = [&](int n) { return engine.state().timer(n).starts(); };
    ASSERT_EQ(starts(1), 0u);

    engine.menu(MenuCommand::New);
    std::uint64_t seen = starts(1);
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(engine.tick(1), TickOutcome::Moved);
    EXPECT_EQ(starts(1), seen) << "a tick keeps the count going";

    engine.typed(U'1');  // fast drop: the running timer's interval changes
    EXPECT_EQ(engine.state().timer(1).interval(), 1);
    EXPECT_GT(starts(1), seen);
    EXPECT_EQ(starts(2), 0u) << "a timer that is off has nothing to restart";
    seen = starts(1);

    // Locked, and the next T spawned on the same timer.
    TickOutcome outcome = TickOutcome::Moved;
    for (int i = 0; i < 30 && outcome == TickOutcome::Moved; ++i) outcome = engine.tick(1);
    ASSERT_EQ(outcome, TickOutcome::Locked);
    ASSERT_TRUE(engine.state().timer(1).enabled());
    EXPECT_EQ(engine.state().timer(1).interval(), kStartSpeed);
    EXPECT_GT(starts(1), seen);
    seen = starts(1);

    // New during a game rebuilds the window; the count must still move, or a
    // mirror would keep the old schedule.
    engine.menu(MenuCommand::New);
    EXPECT_GT(starts(1), seen);
}

// Every third cell marked "1", the others "0" or empty; red and light grey in turn.
Board patternedBoard() {
    Board board;
    for (int i = 0; i < kCells; ++i) {
        board.setMark(i, i % 3 == 0 ? Mark::Occupied : i % 3 == 1 ? Mark::Free : Mark::Empty);
        board.setColour(i, i % 2 == 0 ? Colour::Red : Colour::LightGrey);
    }
    return board;
}
Colour patternedColour(int i) { return i % 2 == 0 ? Colour::Red : Colour::LightGrey; }

// The sweep of the drop step: up to and including `last`, every cell whose
// mark is not "1" takes the face colour; marked cells and every cell past
// `last` keep theirs. The ends are taken on both sides of the sweep's blocks.
TEST(Board, BlankUnmarkedSweepsUpToTheLastCellAndSparesMarkedOnes) {
    for (const int last : {-1, 0, 14, 15, 16, 17, 31, 32, 100, 218, 239, 240, 255, 256, 262, 263}) {
        SCOPED_TRACE("last " + std::to_string(last));
        Board board = patternedBoard();
        board.blankUnmarked(last);
        for (int i = 0; i < kCells; ++i) {
            const bool blanked = i <= last && i % 3 != 0;
            ASSERT_EQ(board.colour(i), blanked ? Colour::Face : patternedColour(i)) << "cell " << i;
        }
    }
}

// The lock's repaint: from `first` to `last`, every cell marked "1" takes
// the colour; the others, and every cell outside the range, keep theirs.
// Ranges shorter than a block, of whole blocks and a cell past them.
TEST(Board, ColourMarkedPaintsTheMarkedCellsOfItsRangeOnly) {
    const std::pair<int, int> ranges[] = {{22, 219}, {0, 0},   {5, 20},    {3, 18},  {3, 19},
                                          {1, 33},   {0, 263}, {248, 263}, {100, 99}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE("cells " + std::to_string(first) + " to " + std::to_string(last));
        Board board = patternedBoard();
        board.colourMarked(first, last, Colour::Face);
        for (int i = 0; i < kCells; ++i) {
            const bool painted = i >= first && i <= last && i % 3 == 0;
            ASSERT_EQ(board.colour(i), painted ? Colour::Face : patternedColour(i)) << "cell " << i;
        }
        EXPECT_EQ(board.strayAccesses(), 0u);
    }
}

// A row is full only when all eleven of its cells are marked "1": a "0" or
// an empty mark in any column, the first and the last among them, leaves a
// gap, and a mark in the next row does not fill it.
TEST(Board, RowMarkedNeedsAllElevenCellsMarked) {
    struct Case {
        int row;
        int gapColumn;  // -1: none
        Mark gap;
        bool full;
    };
    const Case cases[] = {
        {2, -1, Mark::Free, true},   {19, -1, Mark::Free, true},   {0, -1, Mark::Free, true},
        {23, -1, Mark::Free, true},  {10, 0, Mark::Free, false},   {10, 5, Mark::Empty, false},
        {10, 10, Mark::Free, false}, {23, 10, Mark::Empty, false}, {0, 0, Mark::Empty, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + ", gap in column " + std::to_string(c.gapColumn));
        Board board;
        for (int column = 0; column < kColumns; ++column) {
            board.setMark(c.row * kColumns + column, column == c.gapColumn ? c.gap : Mark::Occupied);
        }
        // Its neighbours marked where the gap is, so that a check reaching past the row would see no gap.
        if (c.row > 0) board.setMark((c.row - 1) * kColumns + 10, Mark::Occupied);
        if (c.row < kRows - 1) board.setMark((c.row + 1) * kColumns, Mark::Occupied);
        EXPECT_EQ(board.rowMarked(c.row), c.full);
        EXPECT_EQ(board.strayAccesses(), 0u);
    }
}

#ifdef QUELLON_STRICT_CELLS
TEST(BoardDeathTest, AddressingACellOutsideTheBoardAborts) {
    Board board;
    EXPECT_DEATH(board.setColour(-1, Colour::Red), "cell -1");
    EXPECT_DEATH((void)board.mark(264), "cell 264");
    EXPECT_DEATH(board.blankUnmarked(300), "cell 300");
    EXPECT_DEATH(board.colourMarked(22, 264, Colour::Red), "cell 264");
    EXPECT_DEATH((void)board.rowMarked(24), "cell 264");
}
#else
TEST(Board, AddressingACellOutsideTheBoardIsCountedAndHarmless) {
    Board board;
    board.reset();
    board.setColour(-1, Colour::Red);
    EXPECT_EQ(board.mark(264), Mark::Empty);
    EXPECT_EQ(board.strayAccesses(), 2u);

    // A repaint that reaches past either end paints nothing.
    Board patterned = patternedBoard();
    patterned.colourMarked(-1, 30, Colour::Face);
    patterned.colourMarked(200, 264, Colour::Face);
    EXPECT_EQ(patterned.strayAccesses(), 2u);
    // Rows past either end are never full.
    EXPECT_FALSE(patterned.rowMarked(-1));
    EXPECT_FALSE(patterned.rowMarked(kRows));
    EXPECT_EQ(patterned.strayAccesses(), 4u);
    for (int i = 0; i < kCells; ++i) ASSERT_EQ(patterned.colour(i), patternedColour(i)) << "cell " << i;
}
#endif

}  // namespace
}  // namespace quellon
