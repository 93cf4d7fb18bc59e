/*
 * Runs a game session on a curses screen: it sleeps until a key, a signal or a due time, passes
 * what happened to the driver and redraws from the driver's state. Curses must already be started
 * when a Terminal is made. Each round of run() draws, polls, takes signals, empties the key queue
 * and then wakes the driver; handlers set dirty_ and leave the drawing to the next round. Keys go
 * to an open box first, then to the menu, then to the game. The drawing helpers measure text in
 * screen columns, since a wide character fills two.
 */
#include "terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <span>
#include <vector>

#include "game/form.h"

namespace quellon {
namespace {

constexpr int kPanel = 25;  // the column where the preview, frames and score start

// The engine's texts are UTF-8, as the program's locale (main.cpp); curses takes wide characters.
std::wstring wide(std::string_view text) {
    // Each wide character comes from at least one byte, so text.size() is room enough. The copy
    // into a std::string supplies the terminating null that a string_view need not have.
    std::wstring out(text.size(), L'\0');
    const std::size_t n = std::mbstowcs(out.data(), std::string(text).c_str(), out.size());
    // One invalid sequence makes mbstowcs fail, and then the whole text comes out empty.
    out.resize(n == static_cast<std::size_t>(-1) ? 0 : n);
    // A character that would move the cursor (a tab in a name of game.dat) must not leave its frame.
    for (wchar_t& c : out) c = wcwidth(c) < 0 ? L'\uFFFD' : c;
    return out;
}

std::string utf8(const std::wstring& text) {
    // A character takes at most four bytes in UTF-8. One that cannot be encoded makes the whole
    // result empty, so boxKey() keeps such characters out of a name.
    std::string out(text.size() * 4, '\0');
    const std::size_t n = std::wcstombs(out.data(), text.c_str(), out.size());
    out.resize(n == static_cast<std::size_t>(-1) ? 0 : n);
    return out;
}

// Bytes that one character takes in UTF-8: 1 for U+0041, 2 for U+00E9, 3 for U+4E2D, 4 for
// U+1F600. boxKey() adds and subtracts these to keep nameBytes_ equal to the name's encoded size.
std::size_t utf8Length(wint_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// wcswidth gives -1 for a text with an unprintable character; that counts as no columns, so that
// positions are never computed from a negative width.
int columns(std::wstring_view text) { return std::max(wcswidth(text.data(), text.size()), 0); }

// The start or the end of `text` that fits `width` columns.
std::wstring fit(std::wstring_view text, int width, bool tail = false) {
    // Stops before the first character that would pass the limit, so a wide character is never
    // halved: two double-width characters in 3 columns give just one. With `tail` the walk runs
    // backwards and inserts at the front, which keeps the order of the text.
    std::wstring out;
    int used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = tail ? text[text.size() - 1 - i] : text[i];
        used += std::max(wcwidth(c), 0);
        if (used > width) break;
        out.insert(tail ? out.begin() : out.end(), c);
    }
    return out;
}

void put(int y, int x, std::wstring_view text) { mvaddnwstr(y, x, text.data(), static_cast<int>(text.size())); }

void centred(int y, int x, int width, std::wstring_view text) {
    const std::wstring shown = fit(text, width);
    // The width left over is split, an odd column going to the right: 5 columns in a width of 12
    // start 3 columns in.
    put(y, x + (width - columns(shown)) / 2, shown);
}

// A frame's border, its caption set into the top line.
void frame(int top, int left, int height, int width, std::string_view caption = {}) {
    // A derived window shares stdscr's cells, so the border stays on the screen after the window
    // is deleted.
    WINDOW* edge = derwin(stdscr, height, width, top, left);
    box(edge, 0, 0);
    delwin(edge);
    if (!caption.empty()) put(top, left + 2, fit(wide(caption), width - 4));
}

// `code` tells a curses key code from a character, since the numbers overlap. Return arrives as a
// line feed or a carriage return, depending on the terminal's mode, and the keypad's Enter can
// arrive as KEY_ENTER.
bool enter(wint_t key, bool code) { return code ? key == KEY_ENTER : key == L'\n' || key == L'\r'; }

// The words of a box's lines, wrapped to `width` columns.
std::vector<std::wstring> wrapped(std::string_view text, int width) {
    // The condition is <= so that an empty text still gives one empty line, as does a line break
    // at the very end. `width` must have room for any single character, or `rest` would never get
    // shorter.
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        std::wstring rest = wide(text.substr(start, end - start));
        do {
            std::wstring line = fit(rest, width);
            if (line.size() < rest.size()) {
                const std::size_t space = line.rfind(L' ');
                // Breaks after the last space that fits and leaves the space on the upper line:
                // "the quick fox" in 7 columns becomes "the ", "quick " and "fox". A word longer
                // than the width is cut where the line is full.
                if (space != std::wstring::npos && space > 0) line.resize(space + 1);
            }
            rest.erase(0, line.size());
            lines.push_back(line);
        } while (!rest.empty());
        start = end + 2;
    }
    return lines;
}

}  // namespace

// The driver is given this object, so it is started last, when all members and the colours are set
// up.
Terminal::Terminal(const std::filesystem::path& folder, int signals)
    : driver_(*this, gameDatBeside(folder)), signals_(signals) {
    // start_color() has to come before init_pair(). If it fails, colour_ keeps its initial value
    // and drawForm() uses marks instead of the pairs: 1 for red cells, 2 for light grey ones.
    if (has_colors() && start_color() == OK) {
        colour_ = true;
        use_default_colors();
        init_pair(1, COLOR_BLACK, COLOR_RED);
        init_pair(2, COLOR_BLACK, COLOR_WHITE);
    }
    driver_.start();
}

void Terminal::arm(std::optional<std::int64_t> wait) {
    // Whole milliseconds, rounded up: a wake-up before the tick is due would find nothing to do.
    timeout_.reset();
    // The wait comes in microseconds and poll() takes milliseconds: 1500 becomes 2. The cap keeps
    // the value within an int. Without a wait timeout_ stays empty, and run() sleeps until a key
    // or a signal comes.
    if (wait) timeout_ = static_cast<int>(std::min<std::int64_t>((*wait + 999) / 1000, 1 << 30));
}

void Terminal::showBox(const Box& box) {
    box_ = box;
    // Every box starts with an empty name and the focus on Yes (0), and closes an open menu (bar_
    // of -1).
    name_.clear(), focus_ = 0, nameBytes_ = 0, bar_ = -1, dirty_ = true;
}

std::string Terminal::run() {
    while (!ended_) {
        render();
        pollfd watched[2] = {{0, POLLIN, 0}, {signals_, POLLIN, 0}};
        // A wait that fails for good ends the session as a terminal that is gone: the name typed so far is kept.
        if (poll(watched, 2, timeout_.value_or(-1)) < 0 && errno != EINTR) sessionEnds();
        if (watched[1].revents & POLLIN) signalled();
        if (!ended_ && (watched[0].revents & (POLLHUP | POLLERR))) sessionEnds();  // the terminal is gone
        wint_t key;
        // All waiting keys are taken before the next drawing, so a paste costs one redraw. ended_
        // is tested before each read, because a key may end the session.
        for (int got; !ended_ && (got = nextKey(key)) != ERR;) input(key, got == KEY_CODE_YES);
        if (!ended_) driver_.wake();
    }
    return notice_;
}

// A character whose bytes are split between two reads would be lost
// without a wait: while bytes are on their way, curses waits for the rest.
int Terminal::nextKey(wint_t& key) {
    // With nothing pending the wait is 0 and get_wch returns ERR at once, which ends the key loop
    // in run(). Otherwise the result is OK for a character and KEY_CODE_YES for a function key.
    int pending = 0;
    timeout(ioctl(0, FIONREAD, &pending) == 0 && pending > 0 ? 100 : 0);
    return get_wch(&key);
}

void Terminal::signalled() {
    unsigned char caught[16];
    // Each byte is the number of a signal, written by the handler in main.cpp. The pipe does not
    // block, so an empty one gives -1 and the loop does nothing; what exceeds 16 bytes stays for
    // the next round.
    const ssize_t n = read(signals_, caught, sizeof caught);
    for (ssize_t i = 0; i < n && !ended_; ++i) {
        if (caught[i] != SIGWINCH) {
            sessionEnds();
            continue;
        }
        winsize size{};
        // SIGWINCH was taken from curses before it started, so curses must be told the new size
        // here; LINES and COLS follow from it.
        if (ioctl(1, TIOCGWINSZ, &size) == 0) resize_term(size.ws_row, size.ws_col);
        dirty_ = true;
    }
}

void Terminal::sessionEnds() {
    std::optional<std::string> typed;
    // An open name box hands over what was typed, even if that is an empty string; in other cases
    // `typed` stays unset. The text is taken before the box is dropped.
    if (box_ && box_->kind == Asked::InputBox) typed = utf8(name_);
    box_.reset();
    driver_.sessionEnds(std::move(typed));
}

void Terminal::run(MenuCommand command) {
    bar_ = -1;
    if (command == MenuCommand::New && !played_)
        played_ = true, status_ = "A terminal plays no sounds: the game is silent.";
    driver_.command(command);
}

// The order of the tests sets the precedence: a box swallows every key, while F2 and F3 work even
// with a menu open. `code` must travel with the key: KEY_UP is 259 in ncurses, which as a
// character would be U+0103.
void Terminal::input(wint_t key, bool code) {
    dirty_ = true;
    if (!fits()) return;  // the game waits until the whole form can be seen
    if (box_) return boxKey(key, code);
    if (!code && key == 27) {
        // Alt and a menu's letter come as Escape and the letter.
        wint_t next;
        // ERR here means that Escape was pressed by itself. If another key follows that is no
        // menu's letter, the Escape is handled first and that key then goes through input() as
        // usual.
        const int got = nextKey(next);
        for (std::size_t i = 0; got == OK && i < std::size(form::kMenuBar); ++i) {
            if (std::towlower(static_cast<wint_t>(form::kMenuBar[i].caption[0])) == std::towlower(next)) {
                bar_ = static_cast<int>(i), item_ = 0, sub_ = -1;
                return;
            }
        }
        if (bar_ >= 0) menuKey(key, code);
        if (got != ERR) input(next, got == KEY_CODE_YES);
        return;
    }
    if (code && key == KEY_F(10)) {
        bar_ = bar_ < 0 ? 0 : -1, item_ = 0, sub_ = -1;
        return;
    }
    if (code && (key == KEY_F(2) || key == KEY_F(3))) {
        const form::Shortcut wanted = key == KEY_F(2) ? form::Shortcut::F2 : form::Shortcut::F3;
        for (const form::MenuItem& menu : form::kMenuBar) {
            for (const form::MenuItem& entry : menu.items) {
                if (entry.kind == form::MenuItem::Kind::Command && entry.shortcut == wanted) return run(entry.command);
            }
        }
    }
    if (bar_ >= 0) return menuKey(key, code);
    // The keypad's 1 and 5 where the terminal sends them as keys of their own.
    if (code && (key == KEY_C1 || key == KEY_B2)) return driver_.key(key == KEY_C1 ? U'1' : U'5');
    if (!code && key >= 0x20 && key != 0x7F) driver_.key(static_cast<char32_t>(key));
}

// Needs an open menu, bar_ >= 0. `entry` is always the item in the menu itself, while `list` and
// `at` refer to the submenu when one is open, so the arrows and Enter work alike on both levels.
void Terminal::menuKey(wint_t key, bool code) {
    const std::span<const form::MenuItem> items = form::kMenuBar[bar_].items;
    const form::MenuItem& entry = items[static_cast<std::size_t>(item_)];
    const std::span<const form::MenuItem> list = sub_ >= 0 ? entry.items : items;
    int& at = sub_ >= 0 ? sub_ : item_;
    const int bars = static_cast<int>(std::size(form::kMenuBar));
    if (code && (key == KEY_UP || key == KEY_DOWN)) {
        const int n = static_cast<int>(list.size());
        // Adding n - 1 steps back without going negative: from 0 of 5 entries, Up gives 4.
        // Separators are stepped over, so a list needs at least one other entry for the loop to
        // end.
        do at = (at + (key == KEY_UP ? n - 1 : 1)) % n;
        while (list[static_cast<std::size_t>(at)].kind == form::MenuItem::Kind::Separator);
    } else if (((!code && key == 27) || (code && key == KEY_LEFT)) && sub_ >= 0) {
        sub_ = -1;
    } else if (code && (key == KEY_LEFT || (key == KEY_RIGHT && entry.kind != form::MenuItem::Kind::Submenu))) {
        // sub_ is already -1 here: Left in a submenu was handled above, and Right in one finds a
        // Submenu `entry` and goes to the next branch.
        bar_ = (bar_ + (key == KEY_LEFT ? bars - 1 : 1)) % bars, item_ = 0;
    } else if (code && key == KEY_RIGHT) {
        sub_ = 0;
    } else if (!code && key == 27) {
        bar_ = -1;
    } else if (enter(key, code)) {
        const form::MenuItem& chosen = list[static_cast<std::size_t>(at)];
        if (chosen.kind == form::MenuItem::Kind::Submenu) sub_ = 0;
        if (chosen.kind == form::MenuItem::Kind::Command) run(chosen.command);
    }
}

void Terminal::boxKey(wint_t key, bool code) {
    // A copy, because box_ is reset before the driver gets the answer. Resetting it afterwards
    // would wipe out a following box shown during that call.
    const Box box = *box_;
    const auto give = [&](Answer answer) {
        box_.reset();
        driver_.answer(box.id, answer);
    };
    if (box.kind == Asked::InputBox) {
        if (enter(key, code) || (!code && key == 27)) {
            // Escape gives no text, which differs from Enter on an empty field, which gives an
            // empty string.
            const std::optional<std::string> text = key == 27 ? std::nullopt : std::optional(utf8(name_));
            box_.reset();
            driver_.answerText(box.id, text);
        } else if ((code && key == KEY_BACKSPACE) || (!code && (key == 0x7F || key == 8))) {
            if (!name_.empty()) nameBytes_ -= utf8Length(name_.back()), name_.pop_back();
        } else if (!code && key >= 0x20 && key != 0x7F && (key < 0xD800 || key > 0xDFFF) && key <= 0x10FFFF) {
            // A name holds at most 1 MiB of what UTF-8 can carry; the rest of a paste is dropped.
            if (nameBytes_ + utf8Length(key) > kNameBytes) {
                status_ = "The name is cut at 1 MiB.";
                return;
            }
            // Surrogates and values above U+10FFFF were refused by the condition above, since a
            // single one would make utf8() return nothing for the whole name.
            name_ += static_cast<wchar_t>(key);
            nameBytes_ += utf8Length(key);
        }
    } else if (box.message.buttons == Buttons::Ok) {
        if (enter(key, code) || (!code && (key == 27 || key == L' '))) give(Answer::Ok);
    } else if (!code && (key == L'y' || key == L'Y' || key == L'n' || key == L'N')) {
        // Yes or No only: no Escape, no close.
        give(key == L'y' || key == L'Y' ? Answer::Yes : Answer::No);
    } else if (code ? key == KEY_LEFT || key == KEY_RIGHT || key == KEY_BTAB : key == L'\t') {
        focus_ = 1 - focus_;
    } else if (enter(key, code) || (!code && key == L' ')) {
        give(focus_ == 0 ? Answer::Yes : Answer::No);
    }
}

void Terminal::render() {
    if (!dirty_) return;
    dirty_ = false;
    erase();
    curs_set(0);
    if (!fits()) {
        // One line, and the clock stands still until the form fits again.
        mvprintw(0, 0, "Quellon needs a terminal of %d x %d; this one is %d x %d.", kWidth, kHeight, COLS, LINES);
        // held_ makes the driver hear of each change once, not at every redraw while the terminal
        // stays too small.
        if (!held_) held_ = true, driver_.hold(true);
        refresh();
        return;
    }
    if (held_) held_ = false, driver_.hold(false);
    drawForm();
    drawMenu();
    // Drawn last, so that the box covers the form and menu and its cursor position is the one
    // refresh() leaves on the screen.
    if (box_) drawBox();
    refresh();
}

void Terminal::drawForm() {
    const GameState& s = driver_.state();
    // A cell: the game's colour where the terminal has colour, else a mark of its own.
    const auto cell = [this](int y, int x, Colour c) {
        const int pair = c == Colour::Red ? 1 : c == Colour::LightGrey ? 2 : 0;
        if (colour_ && pair != 0) attron(COLOR_PAIR(pair));
        put(y, x, colour_ && pair != 0 ? L"  " : c == Colour::Red ? L"[]" : c == Colour::LightGrey ? L"::" : L" .");
        if (colour_ && pair != 0) attroff(COLOR_PAIR(pair));
    };
    frame(1, 0, kVisibleRows + 2, form::kBoardColumns * 2 + 2);
    // Cells are numbered row by row, each two columns wide. Row 0 is the menu bar and row 1 the
    // frame's top, so cell 0 is at row 2, column 1, and cell kColumns at row 3, column 1.
    for (int i = 0; i < kColumns * kVisibleRows; ++i) cell(2 + i / kColumns, 1 + 2 * (i % kColumns), s.board.colour(i));
    frame(1, kPanel, 5, form::kPreviewColumns * 2 + 2);
    for (int i = 0; i < kPreviewCells; ++i) {
        cell(2 + i / form::kPreviewColumns, kPanel + 1 + 2 * (i % form::kPreviewColumns),
             s.preview[static_cast<std::size_t>(i)]);
    }
    frame(7, kPanel, 3, 14, form::kBestFrame.caption);
    centred(8, kPanel + 1, 12, wide(s.best));
    frame(11, kPanel, 3, 14, form::kHolderFrame.caption);
    centred(12, kPanel + 1, 12, wide(shownName(s.holder)));
    frame(18, kPanel, 3, 12);
    centred(19, kPanel + 1, 10, wide(s.score));
    put(kHeight - 1, 0, fit(wide(status_), COLS));
}

void Terminal::drawMenu() {
    attron(A_REVERSE);
    mvhline(0, 0, ' ', kWidth);
    int x = 1;
    std::vector<int> at;
    for (std::size_t i = 0; i < std::size(form::kMenuBar); ++i) {
        // The start column is kept for placing the open menu. A caption of 4 columns takes 6 with
        // its spaces, so after a start at 1 the next one starts at 8.
        at.push_back(x);
        const std::wstring caption = L" " + wide(form::kMenuBar[i].caption) + L" ";
        if (static_cast<int>(i) == bar_) attroff(A_REVERSE);
        put(0, x, caption);
        attron(A_REVERSE);
        x += columns(caption) + 1;
    }
    attroff(A_REVERSE);
    if (bar_ < 0) return;
    // The open menu under its entry, and its open submenu beside it.
    const auto list = [](int top, int left, std::span<const form::MenuItem> items, int chosen) {
        constexpr int kWide = 16;
        frame(top, left, static_cast<int>(items.size()) + 2, kWide);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const form::MenuItem& e = items[i];
            const int y = top + 1 + static_cast<int>(i);
            if (e.kind == form::MenuItem::Kind::Separator) {
                mvhline(y, left + 1, ACS_HLINE, kWide - 2);
                continue;
            }
            if (static_cast<int>(i) == chosen) attron(A_REVERSE);
            mvhline(y, left + 1, ' ', kWide - 2);
            put(y, left + 2, wide(e.caption));
            const std::wstring right =
                e.kind == form::MenuItem::Kind::Submenu ? L">" : wide(form::shortcutName(e.shortcut));
            put(y, left + kWide - 2 - columns(right), right);
            attroff(A_REVERSE);
        }
    };
    const std::span<const form::MenuItem> items = form::kMenuBar[bar_].items;
    // With a submenu open the menu marks no entry, so one choice is highlighted. Entry item_ lies
    // on row 2 + item_, where the submenu's top border goes, and 16 is the menu's width, kWide.
    list(1, at[static_cast<std::size_t>(bar_)], items, sub_ >= 0 ? -1 : item_);
    if (sub_ >= 0)
        list(2 + item_, at[static_cast<std::size_t>(bar_)] + 16, items[static_cast<std::size_t>(item_)].items, sub_);
}

void Terminal::drawBox() {
    const Box& box = *box_;
    const bool name = box.kind == Asked::InputBox;
    // Four columns go to the two borders and a blank beside each: a terminal of 80 columns leaves
    // 72 for text.
    const int room = std::min(COLS, 76) - 4;
    const std::vector<std::wstring> lines = wrapped(name ? box.prompt : box.message.text, room);
    const std::wstring buttons = name                                 ? L"[ OK ]  [Cancel]"
                                 : box.message.buttons == Buttons::Ok ? L"[ OK ]"
                                 : focus_ == 0                        ? L"[>Yes<]  [ No ]"
                                                                      : L"[ Yes ]  [>No<]";
    int inner = std::max({columns(buttons), columns(wide(box.message.title)) + 2, name ? 24 : 0});
    for (const std::wstring& line : lines) inner = std::max(inner, columns(line));
    // Borders, a blank row above the text, one above the buttons and the button row make 5; the
    // name field adds one. For two lines and a name the height is 8: text at rows 2 and 3, field
    // at 4, buttons at 6, counted from the top.
    const int height = static_cast<int>(lines.size()) + (name ? 6 : 5);
    const int width = inner + 4;
    const int top = std::max(0, (kHeight - height) / 2);
    const int left = std::max(0, (std::min(COLS, std::max(kWidth, width)) - width) / 2);
    for (int y = top; y < top + height; ++y) mvhline(y, left, ' ', width);
    frame(top, left, height, width, name ? form::kTitle : box.message.title);
    for (std::size_t i = 0; i < lines.size(); ++i) put(top + 2 + static_cast<int>(i), left + 2, lines[i]);
    centred(top + height - 2, left + 2, inner, buttons);
    if (name) {
        const int y = top + height - 4;
        attron(A_UNDERLINE);
        mvhline(y, left + 2, ' ', inner);
        // The end of the name, as much as the field shows.
        const std::wstring shown =
            fit(std::wstring_view(name_).substr(name_.size() - std::min<std::size_t>(name_.size(), 2 * inner)),
                inner - 1, true);
        // The text is one column narrower than the field, which leaves room for the cursor behind
        // it. At most 2 * inner characters are measured, however long the name is.
        put(y, left + 2, shown);
        attroff(A_UNDERLINE);
        move(y, left + 2 + columns(shown));
        curs_set(1);
    }
}

}  // namespace quellon
