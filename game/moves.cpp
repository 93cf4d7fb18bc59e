#include "game/moves.h"

namespace quellon {
namespace {

constexpr char32_t kLeft = U'4';
constexpr char32_t kRight = U'5';
constexpr char32_t kTurn = U'6';

// Remainders keep the dividend's sign: -1 mod 11 is -1, which is no wall.
bool clearOfLeftWall(std::int64_t anchor, int test) { return (anchor + test) % kColumns != 0; }
bool clearOfRightWall(std::int64_t anchor, int test) { return (anchor + test) % kColumns != kColumns - 1; }

std::int64_t lastDrawnRow(const GameState& s) { return 11 * (value(s.fallRow) - 1); }

bool onBoard(const GameState& s, std::int64_t anchor, std::span<const int> offsets) {
    const std::int64_t base = anchor + lastDrawnRow(s);
    for (int k : offsets) {
        if (!Board::contains(base + k)) return false;
    }
    return true;
}

// A move is taken unless the enabled orientation would then reach outside
// the board; with no timer enabled nothing is drawn, so nothing is refused.
void shift(GameState& s, int step) {
    const std::int64_t moved = value(s.anchor) + step;
    if (const std::optional<int> n = enabledTimer(s)) {
        if (!onBoard(s, moved, orientation(*n).cells)) return;
    }
    s.anchor = moved;
}

bool enabled(const GameState& s, int timer) { return s.timer(timer).enabled(); }

// The one cell any move looks at: below and two columns right of the anchor
// cell as last drawn, where orientation 2 would land after a move right. A
// piece drawn low in the hidden rows can put it past the board's last cell;
// then the move would leave the board, so the cell counts as taken.
bool tCellFree(const GameState& s) {
    const std::int64_t cell = value(s.anchor) + 2 + 11 * value(s.paintRow);
    return Board::contains(cell) && !s.board.occupied(cell);
}

}  // namespace

void moveByTimers(Game& game, char32_t character, std::span<const int> orientations) {
    GameState& s = game.state();
    for (int n : orientations) {
        if (!enabled(s, n)) continue;
        const Orientation& o = orientation(n);
        if (character == kLeft && clearOfLeftWall(value(s.anchor), o.leftTest)) shift(s, -1);
        if (character == kRight && clearOfRightWall(value(s.anchor), o.rightTest)) shift(s, +1);
    }
}

void moveSquare(Game& game, char32_t character) {
    GameState& s = game.state();
    const Orientation& o = orientation(4);
    if (character == kLeft && clearOfLeftWall(value(s.anchor), o.leftTest)) shift(s, -1);
    if (character == kRight && clearOfRightWall(value(s.anchor), o.rightTest)) shift(s, +1);
}

void moveBar(Game& game, char32_t character) {
    GameState& s = game.state();
    if (character == kLeft && clearOfLeftWall(value(s.anchor), 0)) shift(s, -1);
    if (character == kRight) {
        const std::int64_t anchor = value(s.anchor);
        if ((enabled(s, 5) && clearOfRightWall(anchor, orientation(5).rightTest)) ||
            (enabled(s, 6) && clearOfRightWall(anchor, orientation(6).rightTest))) {
            shift(s, +1);
        }
    }
}

void moveT(Game& game, char32_t character) {
    GameState& s = game.state();
    if (character == kRight) {
        if (enabled(s, 2) && clearOfRightWall(value(s.anchor), orientation(2).rightTest) && tCellFree(s)) {
            shift(s, +1);
        }
        if (clearOfRightWall(value(s.anchor), 2) && (enabled(s, 1) || enabled(s, 3) || enabled(s, 7))) {
            shift(s, +1);
        }
    }
    if (character == kLeft) {
        const std::int64_t anchor = value(s.anchor);
        const bool seven = enabled(s, 7);
        if ((!seven && clearOfLeftWall(anchor, 0)) || (seven && clearOfLeftWall(anchor, 1)) ||
            (enabled(s, 2) && clearOfLeftWall(anchor, 0) && tCellFree(s))) {
            shift(s, -1);
        }
    }
}

void turn(Game& game, Shape shape, char32_t character) {
    if (character != kTurn) return;
    GameState& s = game.state();
    const Kind& info = kindInfo(shape);
    if (info.turnModulus == 0) return;  // the square does not turn

    // turn7 is 16 bits wide: past 32767 it starts again at 0, which keeps
    // the cycle, since 32768 is a multiple of 4.
    const std::int64_t counter = shape == Shape::J && s.turn7 == INT16_MAX ? 0 : s.turnCount(shape) + 1;
    const Turn& t = info.turns[static_cast<std::size_t>(counter % info.turnModulus)];
    const std::int64_t anchor = value(s.anchor);
    if (!onBoard(s, anchor, t.erasedCells()) || !onBoard(s, anchor, orientation(t.to).cells)) return;

    s.setTurnCount(shape, counter);
    DropTimer& started = s.timer(t.to);
    started.setInterval(s.speed);
    started.setEnabled(true);
    s.timer(t.from).setEnabled(false);
    const std::int64_t base = anchor + lastDrawnRow(s);
    for (int k : t.erasedCells()) s.board.setColour(base + k, Colour::Face);
    for (int k : t.paintedCells()) s.board.setColour(base + k, Colour::Red);
}

}  // namespace quellon
