/*
 * Writes a game state as labelled lines of text, in a fixed order, straight to the caller's
 * stream. dump takes each board cell through cellGlyph, each optional number through printNumber,
 * and the score, best and name texts through quote, which wraps what escaped returns. Line breaks
 * inside such a text therefore cannot split a line of the dump. Nothing is kept between calls, so
 * equal states give equal text.
 */
#include "sim/transcript.h"

#include <array>
#include <cstdio>

namespace quellon::sim {
namespace {

char cellGlyph(Mark mark, Colour colour) {
    // rows: mark "0", "1", empty; columns: face, red, light grey
    static constexpr std::array<std::array<char, 3>, 3> glyphs{{
        {'.', 'o', 'g'},
        {'+', '#', 'G'},
        {',', 'x', 'y'},
    }};
    // Anything but Free and Occupied falls into the last row. The colour is used as the column
    // unchecked, so its value must be 0, 1 or 2.
    const std::size_t row = mark == Mark::Free ? 0 : mark == Mark::Occupied ? 1 : 2;
    return glyphs[row][static_cast<std::size_t>(colour)];
}

void printNumber(std::ostream& out, const Number& n) {
    if (n) {
        out << *n;
    } else {
        out << '-';
    }
}

}  // namespace

std::string quote(std::string_view text) { return "\"" + escaped(text) + "\""; }

// Plain bytes are copied in runs, cut at each byte that needs an escape. For a"b the quote at
// index 1 sends out a, then its escape, and run becomes 2; the append after the loop adds b.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Runs of bytes printed as they are go out whole: a name can be 64 MiB.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Without the cast, UTF-8 bytes would count as negative where char is signed, and would be
        // escaped.
        if (static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '"') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: {
                // Room for the backslash, the x, two digits and the closing zero.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += hex;
            }
        }
    }
    out.append(text, run, text.size() - run);
    return out;
}

void dump(std::ostream& out, const GameState& s) {
    out << "board\n";
    for (int row = 0; row < kRows; ++row) {
        // Rows below 10 get a leading zero, so that the cells of all rows line up.
        out << (row < 10 ? "0" : "") << row << ' ';
        for (int column = 0; column < kColumns; ++column) {
            const int i = row * kColumns + column;
            out << cellGlyph(s.board.mark(i), s.board.colour(i));
        }
        out << '\n';
    }
    out << "preview ";
    for (int i = 0; i < kPreviewCells; ++i) {
        if (i > 0 && i % 4 == 0) out << '|';
        out << (s.preview[static_cast<std::size_t>(i)] == Colour::Red ? 'o' : '.');
    }
    out << "\nscore " << quote(s.score) << "\nbest " << quote(s.best) << "\nname " << quote(s.holder) << "\ntop "
        << s.topScore << ' ' << quote(s.topName) << "\nspeed " << s.speed << "\nenabled";
    bool any = false;
    for (int n = 1; n <= kDropTimers; ++n) {
        if (s.timer(n).enabled()) {
            out << ' ' << n;
            any = true;
        }
    }
    if (!any) out << " none";
    out << "\nintervals";
    for (const DropTimer& t : s.timers) out << ' ' << t.interval();

    const auto var = [&out](const char* name, const Number& n) {
        out << ' ' << name << '=';
        printNumber(out, n);
    };
    out << "\nvars";
    var("anchor", s.anchor);
    var("fallRow", s.fallRow);
    var("paintRow", s.paintRow);
    var("kind", s.kind);
    var("nextKind", s.nextKind);
    var("draw", s.draw);
    var("pauseAnswer", s.pauseAnswer);
    out << "\ncells";
    for (const Number& cell : s.pieceCell) {
        out << ' ';
        printNumber(out, cell);
    }
    out << "\nturns";
    var("turn1", s.turn1);
    var("turn3", s.turn3);
    var("turn4", s.turn4);
    var("turn5", s.turn5);
    var("turn6", s.turn6);
    out << " turn7=" << s.turn7 << '\n';
}

}  // namespace quellon::sim
