// Everything the game knows lives here: the board's cells, the preview, the
// captions, the drop timers and the window variables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/catalogue.h"

namespace quellon {

inline constexpr int kColumns = 11;
inline constexpr int kRows = 24;
inline constexpr int kCells = kColumns * kRows;  // 264
inline constexpr int kVisibleRows = 20;
inline constexpr int kPreviewCells = 12;
inline constexpr int kDropTimers = kOrientations;
// The drop periods of the four levels, in milliseconds; a new window starts at level 2.
inline constexpr std::array<std::int16_t, 4> kLevelSpeeds{450, 350, 250, 150};
inline constexpr int kStartSpeed = kLevelSpeeds[1];

// A cell's occupancy mark is a text: "1", "0", or empty in the rows that are
// never marked. Only "1" counts as occupied; "0" and empty both read as 0.
enum class Mark : std::uint8_t { Empty, Free, Occupied };
enum class Colour : std::uint8_t { Face, Red, LightGrey };

constexpr int markValue(Mark mark) { return mark == Mark::Occupied ? 1 : 0; }

// A window variable that may hold no value yet; it then reads as 0.
using Number = std::optional<std::int64_t>;
constexpr std::int64_t value(const Number& n) { return n.value_or(0); }

// The 264 cells, row * 11 + column. An index outside the board is a
// programming error: counted, and fatal in strict builds; a stray read sees
// an empty cell and a stray write is dropped.
class Board {
public:
    static constexpr bool contains(std::int64_t index) { return index >= 0 && index < kCells; }

    Mark mark(std::int64_t index) const { return contains(index) ? marks_[slot(index)] : (stray(index), Mark::Empty); }
    Colour colour(std::int64_t index) const {
        return contains(index) ? colours_[slot(index)] : (stray(index), Colour::Face);
    }
    bool occupied(std::int64_t index) const { return markValue(mark(index)) == 1; }

    void setMark(std::int64_t index, Mark mark) {
        if (contains(index))
            marks_[slot(index)] = mark;
        else
            stray(index);
    }
    void setColour(std::int64_t index, Colour colour) {
        if (contains(index))
            colours_[slot(index)] = colour;
        else
            stray(index);
    }

    // Every cell from 0 to last whose mark is not "1" takes the face colour.
    void blankUnmarked(std::int64_t last);
    // Every cell from first to last whose mark is "1" takes the colour.
    void colourMarked(std::int64_t first, std::int64_t last, Colour colour);
    // Whether every cell of the row (0 to 23) is marked "1".
    bool rowMarked(int row) const;

    void reset();  // as built: no marks, face colour, cells 1, 8 and 19 light grey

    std::uint64_t strayAccesses() const { return strays_; }

private:
    static std::size_t slot(std::int64_t index) { return static_cast<std::size_t>(index); }
    void stray(std::int64_t index) const;
    // Each cell from first up to end takes the colour paint(mark, colour).
    template <typename Paint>
    void sweep(std::size_t first, std::size_t end, Paint paint);

    std::array<Mark, kCells> marks_{};
    std::array<Colour, kCells> colours_{};
    mutable std::uint64_t strays_ = 0;
};

// Switching a timer on, or setting its interval while it runs, starts its
// count over. starts() counts those moments, so that a real timer that
// mirrors this one knows when to start again.
class DropTimer {
public:
    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }  // milliseconds
    std::uint64_t starts() const { return starts_; }

    void setEnabled(bool on) {
        if (on && !enabled_) ++starts_;
        enabled_ = on;
    }
    void setInterval(int milliseconds) {
        interval_ = milliseconds;
        if (enabled_) ++starts_;
    }

private:
    bool enabled_ = false;
    int interval_ = kStartSpeed;
    std::uint64_t starts_ = 0;
};

struct GameState {
    Board board;                                  // Label1
    std::array<Colour, kPreviewCells> preview{};  // Label3, 4 columns by 3 rows
    std::string score = "0";                      // Label2's caption
    std::string best = "0";                       // Label4's caption
    std::string holder;                           // Label5's caption
    std::array<DropTimer, kDropTimers> timers{};

    DropTimer& timer(int n) { return timers[static_cast<std::size_t>(n - 1)]; }
    const DropTimer& timer(int n) const { return timers[static_cast<std::size_t>(n - 1)]; }

    // The falling piece: its cells are anchor + offset + 11 * (fallRow - 1).
    Number anchor;
    Number fallRow;
    Number paintRow;                  // always equal to fallRow
    std::array<Number, 4> pieceCell;  // the cells painted by the latest move
    Number kind;
    Number nextKind;  // the previewed kind - 1
    Number draw;

    // Rotation counters, one per shape but the square; turn7 (the J) is 16 bits wide.
    Number turn1;
    Number turn3;
    Number turn4;
    Number turn5;
    Number turn6;
    std::int16_t turn7 = 0;

    // The rotation counter of a shape; the square has none (reads 0, writes
    // are dropped). turn7 takes the value as a 16-bit integer.
    std::int64_t turnCount(Shape shape) const;
    void setTurnCount(Shape shape, std::int64_t count);

    std::int16_t speed = 0;  // the drop period in milliseconds
    std::int64_t topScore = 0;
    std::string topName;
    Number pauseAnswer;
};

}  // namespace quellon
