/*
 * Runs the game on its state: spawning, the drop step, locking, row clearing, game over and the
 * window's restart. A step that needs an outside answer is a coroutine: it puts its question in
 * question_, suspends with its handle in waiting_, and goes on once the matching answer function
 * has filled reply_. A drop step is fall(), and lock() when that returns false; lock() then spawns
 * the next piece or gives back the game over as a procedure. The score and best captions hold the
 * working numbers and are read back before adding or comparing. After a game over, ended_ decides
 * whether play goes on.
 */
#include "game/game.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quellon {
namespace {

constexpr int kLastBoardCell = 219;  // row 19, column 10
constexpr int kFirstFloorCell = 220;
constexpr int kLastFloorCell = 241;
constexpr int kFirstClearedRow = 2;  // rows 0 and 1 are never cleared
constexpr int kLastClearedRow = 19;
constexpr int kRowScore = 10;

void setCaption(std::string& caption, std::int64_t number) {
    // A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    caption.assign(digits, end);  // short enough to stay in the string's own buffer
}

// floor(scale * r + offset), kept in range even when rounding reaches the top.
std::int64_t drawWhole(double r, double scale, double offset, std::int64_t low, std::int64_t high) {
    const auto n = static_cast<std::int64_t>(std::floor(scale * r + offset));
    return std::clamp(n, low, high);
}

bool redInTopRow(const Board& board) {
    for (int cell = 0; cell < kColumns; ++cell) {
        if (board.colour(cell) == Colour::Red) return true;
    }
    return false;
}

}  // namespace

std::int64_t captionValue(std::string_view caption) {
    // Stays 0 when the caption is empty or does not start with a number, since from_chars then
    // leaves n untouched.
    std::int64_t n = 0;
    std::from_chars(caption.data(), caption.data() + caption.size(), n);
    return n;
}

std::optional<int> enabledTimer(const GameState& s) {
    for (int n = 1; n <= kDropTimers; ++n) {
        if (s.timer(n).enabled()) return n;
    }
    return std::nullopt;
}

int enabledTimerCount(const GameState& s) {
    return static_cast<int>(
        std::count_if(s.timers.begin(), s.timers.end(), [](const DropTimer& t) { return t.enabled(); }));
}

Game::Game(Platform& platform) : platform_(platform) { buildWindow(); }

// The question, the waiting handle and the reply start empty: a handle would resume a procedure
// that works on the other game. The platform is shared by both.
Game::Game(const Game& other) : s_(other.s_), platform_(other.platform_), ended_(other.ended_) {}

Game::AskBox Game::messageBox(const MessageBox& box) {
    question_ = {Asked::MessageBox, box, {}, {}};
    return {{*this}};
}

Game::AskText Game::inputBox(std::string_view prompt) {
    question_ = {Asked::InputBox, {}, prompt, {}};
    return {{*this}};
}

Game::AskLoad Game::load() {
    question_ = {Asked::Load, {}, {}, {}};
    return {{*this}};
}

Game::AskSave Game::save(const HighScore& record) {
    question_ = {Asked::Save, {}, {}, record};
    return {{*this}};
}

bool Game::resume(Asked expected) {
    if (question_.kind != expected || !waiting_) return false;
    // Cleared before the procedure resumes, because it may ask its next question before resume()
    // returns; clearing afterwards would wipe that question out.
    question_ = {};
    std::exchange(waiting_, {}).resume();
    return true;
}

bool Game::answer(Answer answer) {
    reply_.answer = answer;
    return resume(Asked::MessageBox);
}

bool Game::answerText(std::optional<std::string> text) {
    if (question_.kind != Asked::InputBox) return false;
    reply_.text = std::move(text);
    return resume(Asked::InputBox);
}

bool Game::loaded(HighScore record) {
    if (question_.kind != Asked::Load) return false;
    reply_.record = std::move(record);
    return resume(Asked::Load);
}

bool Game::saved(SaveOutcome outcome) {
    reply_.outcome = outcome;
    return resume(Asked::Save);
}

// Leaves speed, the best score's variables and the drawn next kind alone; loadStep() sets the
// first two again, and the next kind survives a restart.
void Game::buildWindow() {
    s_.board.reset();
    s_.preview.fill(Colour::Face);
    setCaption(s_.score, 0);
    setCaption(s_.best, 0);
    s_.holder.clear();
    // Stopped at 350 ms; a timer's count of starts survives the rebuild.
    for (DropTimer& timer : s_.timers) {
        timer.setEnabled(false);
        timer.setInterval(kStartSpeed);
    }
}

Procedure Game::loadStep() {
    s_.speed = kStartSpeed;
    HighScore record = co_await load();
    show(std::move(record));
    s_.turn1 = 0;
    for (int i = 0; i <= kLastBoardCell; ++i) s_.board.setMark(i, Mark::Free);
    // Rows 20 and 21, cells 220 to 241, form a floor that landing cells run into below row 19.
    for (int i = kFirstFloorCell; i <= kLastFloorCell; ++i) s_.board.setMark(i, Mark::Occupied);
}

void Game::show(HighScore record) {
    s_.topScore = record.score;
    s_.topName = std::move(record.name);
    s_.holder = s_.topName;
    setCaption(s_.best, s_.topScore);
}

Procedure Game::showRecord() {
    HighScore record = co_await load();
    show(std::move(record));
}

Procedure Game::restartWindow() {
    buildWindow();
    co_await loadStep();
    platform_.windowRebuilt();
}

Procedure Game::newGame() {
    // A game in progress is dropped as the "-" key drops it, so that no two
    // drop timers ever drive the one piece. Without one, nothing is asked
    // and no procedure runs.
    if (enabledTimer(s_)) return newGameAfterRestart();
    spawn(Shape::T);
    return {};
}

Procedure Game::newGameAfterRestart() {
    const std::int16_t chosen = s_.speed;  // kept through the restart
    co_await restartWindow();
    // loadStep() has put the start speed back, and spawn() copies s_.speed into the timer, so the
    // chosen speed must return before it.
    s_.speed = chosen;
    spawn(Shape::T);
}

void Game::setSpeed(std::int16_t milliseconds) { s_.speed = milliseconds; }

Procedure Game::about() { co_await messageBox({kAboutTitle, kAboutText, Buttons::Ok, Icon::Information}); }

Procedure Game::keyHelp() { co_await messageBox({kKeyTitle, kKeyText, Buttons::Ok, Icon::Information}); }

void Game::endProgram() {
    ended_ = true;
    platform_.endProgram();
}

// Draws the kind that comes after this piece and shows it in the preview, then places `shape`
// itself. The caller must have read nextKind beforehand, as spawnNext() does, since the draw
// replaces it.
void Game::spawn(Shape shape) {
    s_.draw = drawWhole(platform_.randomFraction(), 7.0, 0.0, 0, kKinds - 1);
    s_.nextKind = s_.draw;
    s_.preview.fill(Colour::Face);
    for (int cell : kPreviewPatterns[static_cast<std::size_t>(*s_.draw)]) {
        s_.preview[static_cast<std::size_t>(cell)] = Colour::Red;
    }

    s_.kind = number(shape);
    s_.setTurnCount(shape, 0);
    // The piece is painted at row offset 0; fall() erases at fallRow - 1 and paints at paintRow,
    // so its first step goes from offset 0 to 1.
    s_.fallRow = 1;
    s_.paintRow = 1;
    // A T starts in row 1, columns 0 to 8: a fraction of 0.5 gives floor(15.5) = 15, which is
    // column 4. The other shapes start from cell 3 in row 0.
    s_.anchor = shape == Shape::T ? drawWhole(platform_.randomFraction(), 9.0, 11.0, 11, 19) : 3;

    const Kind& info = kindInfo(shape);
    for (int offset : orientation(info.spawnOrientation).cells) {
        s_.board.setColour(*s_.anchor + offset, Colour::Red);
    }
    DropTimer& timer = s_.timer(info.spawnTimer);
    timer.setInterval(s_.speed);
    timer.setEnabled(true);
}

bool Game::fall(int n) {
    const Orientation& o = orientation(n);
    // Kept from the original, though timer 1 never runs while a piece turned to 5 falls.
    if (n == 5) s_.timer(1).setEnabled(false);

    const std::int64_t anchor = value(s_.anchor);
    const std::int64_t fallRow = value(s_.fallRow);
    const std::int64_t paintRow = value(s_.paintRow);
    // With anchor 3 and paintRow 1 this is 14 plus the orientation's offset; a strict orientation
    // must stay below 219, the others may reach it.
    const std::int64_t bound = anchor + o.boundOffset + 11 * paintRow;
    bool canFall = o.strictBound ? bound < kLastBoardCell : bound <= kLastBoardCell;
    if (canFall) {
        for (int k : o.landingCells()) {
            if (s_.board.occupied(anchor + k + 11 * fallRow)) {
                canFall = false;
                break;
            }
        }
    }

    if (canFall) {
        // Old and new cells can overlap, so the old ones are erased before the new ones are
        // painted.
        for (int k : o.cells) s_.board.setColour(anchor + k + 11 * (fallRow - 1), Colour::Face);
        const std::int64_t sweepEnd = anchor + o.sweepLimit + 11 * fallRow;
        // Comes before the painting: the piece's cells get no mark until lock(), so a later sweep
        // of unmarked cells could blank them.
        s_.board.blankUnmarked(sweepEnd);
        for (std::size_t i = 0; i < o.cells.size(); ++i) {
            const std::int64_t cell = anchor + o.cells[i] + 11 * paintRow;
            s_.board.setColour(cell, Colour::Red);
            // lock() marks these cells; a sideways move changes just the anchor, and a turn does
            // not update them.
            s_.pieceCell[i] = cell;
        }
        s_.paintRow = paintRow + 1;
        s_.fallRow = fallRow + 1;
    }
    return canFall;
}

Procedure Game::lock(int n) {
    // Locked where the last move drew it, whatever keys did since.
    for (const Number& cell : s_.pieceCell) s_.board.setMark(value(cell), Mark::Occupied);
    recover();
    DropTimer& timer = s_.timer(n);
    timer.setInterval(s_.speed);  // also ends a fast drop
    // Must come before the spawn, which may enable this same timer for the next piece.
    timer.setEnabled(false);
    vanish();
    // dead acts only on a red cell of row 0, and only it can ask: without
    // one the step ends here, with no procedure to run.
    if (redInTopRow(s_.board)) return topReached();
    spawnNext();
    return {};
}

Procedure Game::topReached() {
    co_await dead();
    // After Yes the window is rebuilt and the spawn below starts the new game with the kind
    // already drawn; after any other answer no piece may follow.
    if (ended_) co_return;
    spawnNext();
}

void Game::spawnNext() { spawn(static_cast<Shape>(value(s_.nextKind) + 1)); }

// Covers cells 22 to 219 and runs before vanish(), which copies colours along with marks, so
// colours changed by a turn are put right first.
void Game::recover() { s_.board.colourMarked(kFirstClearedRow * kColumns, kLastBoardCell, Colour::Red); }

void Game::vanish() {
    Board& board = s_.board;
    for (int row = kFirstClearedRow; row <= kLastClearedRow; ++row) {
        if (!board.rowMarked(row)) continue;

        // Everything above moves down one row; row 2 takes a copy of row 1.
        for (int t = row; t >= kFirstClearedRow; --t) {
            // Rows are copied from the bottom up, so row t - 1 still has its old content when row
            // t takes it.
            for (int c = 0; c < kColumns; ++c) {
                const int to = t * kColumns + c;
                board.setMark(to, board.mark(to - kColumns));
                board.setColour(to, board.colour(to - kColumns));
            }
        }
        platform_.playSound(kClearSound);
        // Counted per row: if rows 18 and 19 are both full, each is cleared in its own pass and
        // the score rises by 20.
        setCaption(s_.score, captionValue(s_.score) + kRowScore);
    }
}

Procedure Game::dead() {
    for (int cell = 0; cell < kColumns; ++cell) {
        if (s_.board.colour(cell) == Colour::Red) {
            co_await gameOver();
            if (ended_) co_return;
        }
    }
}

Procedure Game::gameOver() {
    // An equal score is no record, so the name is not asked for.
    if (captionValue(s_.best) < captionValue(s_.score)) {
        platform_.playSound(kRecordSound);
        const std::optional<std::string> typed = co_await inputBox(kNamePrompt);
        // A cancelled box gives an empty name, and the new best score still counts.
        s_.topName = cleanName(typed.value_or(std::string()));
        setCaption(s_.best, captionValue(s_.score));
    }
    setCaption(s_.score, 0);
    s_.topScore = captionValue(s_.best);
    // Named: a temporary that owns memory inside a co_await is not safe with GCC 12.
    const HighScore line{s_.topScore, s_.topName};
    // Asked after every game over, record or not. The outcome is not looked at, so a failed save
    // still leads to the question below.
    co_await save(line);

    const Answer answer = co_await messageBox({kLoseTitle, kLoseText, Buttons::YesNo, Icon::None});
    if (answer == Answer::Yes) {
        // Reads the record again, so the best score and holder shown next are those the load
        // returns.
        co_await restartWindow();
    } else {
        endProgram();
    }
}

}  // namespace quellon
