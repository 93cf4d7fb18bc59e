// The game in a web page: the engine behind a platform whose sounds, random
// seed and window belong to the page (page.js). The page calls the exports
// below: an event goes in and returns at once; what the engine then waits for
// (a box, a read or write of game.dat) is read out, and the page answers it
// when the player or the storage has.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "game/clock.h"
#include "game/engine.h"
#include "game/seed.h"
#include "highscore/format.h"

namespace {

using namespace quellon;

// clang-format off

// The browser's own GB18030 decoder, which gives U+FFFD for what it cannot
// read: the UTF-8 length; page_take then copies the bytes.
EM_JS(int, page_gb18030, (const char* bytes, int length), {
    Module.page.pending = new TextEncoder().encode(new TextDecoder("gb18030").decode(HEAPU8.subarray(bytes, bytes + length)));
    return Module.page.pending.length;
});

EM_JS(void, page_take, (char* to, int length), {
    HEAPU8.set(Module.page.pending.subarray(0, length), to);
    Module.page.pending = null;
});

EM_JS(void, page_sound, (const char* name, int length), { Module.page.sound(UTF8ToString(name, length)); });
EM_JS(void, page_rebuilt, (), { Module.page.rebuilt(); });
EM_JS(void, page_ended, (), { Module.page.ended(); });

// clang-format on

int length(std::string_view text) { return static_cast<int>(text.size()); }

class BrowserDecoder final : public highscore::LegacyDecoder {
public:
    std::string toUtf8(std::string_view bytes) const override {
        std::string text(static_cast<std::size_t>(page_gb18030(bytes.data(), length(bytes))), '\0');
        if (!text.empty()) page_take(text.data(), length(text));
        return text;
    }
};

class PagePlatform final : public Platform {
public:
    explicit PagePlatform(std::uint64_t seed) : generator_(seed) {}

    void playSound(std::string_view fileName) override { page_sound(fileName.data(), length(fileName)); }
    double randomFraction() override { return fractionFrom(generator_()); }
    void windowRebuilt() override { page_rebuilt(); }
    void endProgram() override { page_ended(); }

private:
    std::mt19937_64 generator_;
};

std::optional<PagePlatform> platform;
std::optional<Engine> engine;
DropClock timers;

// Bytes between the page and the engine: the seed's text, a typed name, a
// file's bytes in; a question's text or the line to save out.
std::string exchange;
// The save under way leaves the file alone: another tab's record stays.
bool keepFile = false;
// What this tab last read or wrote: a file that still holds it is this tab's
// to rewrite, an equal score included.
HighScore seen;
// The line of the save under way, for `seen` once it is written.
std::string saving;

// What the page draws: the 220 visible cells, then the 12 preview cells, one
// colour each (0 face, 1 red, 2 light grey).
std::uint8_t colours[kColumns * kVisibleRows + kPreviewCells];

const char* out(std::string_view text) {
    exchange = text;
    return exchange.c_str();
}

// No bytes at all (-1) is no file: 0 and an empty name.
HighScore parsed(std::string_view bytes) {
    static const BrowserDecoder decoder;
    return highscore::parse(bytes, decoder);
}
// The largest game.dat the page reads; the names it saves are cut so that
// every line it writes fits, and the page reads back what it wrote.
constexpr std::size_t kPageFileBytes = std::size_t{1} << 20;
constexpr std::size_t kPageNameBytes = kPageFileBytes - 64;
static_assert(kPageNameBytes <= highscore::kMaxNameBytes);

// A file the player loads, as the game reads it.
HighScore inspected;

// No game under way and no question asked: the window waits for New.
bool idle() {
    if (engine->waiting() || engine->ended()) return false;
    const auto& timers = engine->state().timers;
    return std::none_of(timers.begin(), timers.end(), [](const DropTimer& t) { return t.enabled(); });
}

HighScore stored(int size) {
    if (size < 0) return {};
    return parsed(std::string_view(exchange).substr(0, static_cast<std::size_t>(size)));
}

}  // namespace

extern "C" {

// Room for `size` bytes from the page, which it fills before the next call.
EMSCRIPTEN_KEEPALIVE char* quellon_buffer(int size) {
    exchange.assign(static_cast<std::size_t>(size), '\0');
    return exchange.data();
}

// Builds the window; the buffer holds ?seed= of the page's address (empty
// when absent), randomHigh and randomLow the browser's own random bits for
// the other case. Returns 0 when the seed was not a whole number.
EMSCRIPTEN_KEEPALIVE int quellon_start(std::uint32_t randomHigh, std::uint32_t randomLow) {
    const std::optional<std::uint64_t> fixed = seedFromText(exchange.c_str());
    platform.emplace(fixed ? *fixed : (std::uint64_t{randomHigh} << 32 | randomLow));
    engine.emplace(*platform);
    return fixed || exchange.empty();
}

// ---- Events. Each returns at once; the engine keeps or drops what it
// cannot take now.

// A number that is no command (a page out of step with the engine) does nothing.
EMSCRIPTEN_KEEPALIVE void quellon_menu(int command) {
    if (const std::optional<MenuCommand> c = form::menuCommand(command)) engine->menu(*c);
}
EMSCRIPTEN_KEEPALIVE void quellon_typed(std::uint32_t character) { engine->typed(character); }
// 0 idle, 1 moved, 2 locked.
EMSCRIPTEN_KEEPALIVE int quellon_tick(int timer) { return static_cast<int>(engine->tick(timer)); }

// ---- The question: what the engine waits for.

// 0 nothing, 1 a message box, 2 the input box, 3 a read of game.dat, 4 a save.
EMSCRIPTEN_KEEPALIVE int quellon_asked() { return static_cast<int>(engine->question().kind); }
// The box's title (0), its text (1), the input box's prompt (2): UTF-8,
// null-terminated, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quellon_asked_text(int which) {
    const Question& q = engine->question();
    return out(which == 0 ? q.box.title : which == 1 ? q.box.text : q.prompt);
}
EMSCRIPTEN_KEEPALIVE int quellon_asked_yes_no() { return engine->question().box.buttons == Buttons::YesNo; }
EMSCRIPTEN_KEEPALIVE int quellon_asked_info() { return engine->question().box.icon == Icon::Information; }

// ---- The answers; each returns 0 when it does not fit the question.

// 1 OK, 6 Yes, 7 No; any other number fits nothing.
EMSCRIPTEN_KEEPALIVE int quellon_answer(int code) {
    for (const Answer a : {Answer::Ok, Answer::Yes, Answer::No}) {
        if (code == static_cast<int>(a)) return engine->answer(a);
    }
    return 0;
}
// The typed name, `size` bytes of UTF-8 in the buffer; -1 for a cancel.
EMSCRIPTEN_KEEPALIVE int quellon_answer_text(int size) {
    if (size < 0) return engine->answerText(std::nullopt);
    const std::string_view typed = std::string_view(exchange).substr(0, static_cast<std::size_t>(size));
    return engine->answerText(std::string(highscore::cutName(typed, kPageNameBytes)));
}
// The tab goes away: a record whose name box is open is kept with the
// `size` bytes typed so far, and its save is asked for at once.
EMSCRIPTEN_KEEPALIVE void quellon_session_ends(int size) {
    const std::string_view typed = std::string_view(exchange).substr(0, static_cast<std::size_t>(std::max(size, 0)));
    engine->sessionEnds(std::string(highscore::cutName(typed, kPageNameBytes)));
}
// game.dat's bytes in the buffer, `size` of them; -1: there is no file.
EMSCRIPTEN_KEEPALIVE int quellon_loaded(int size) {
    seen = stored(size);
    return engine->loaded(seen);
}

// A save, step one: the file as it is now, under the page's lock (its bytes
// in the buffer; -1: none). Another tab may have saved a record at least as
// high since this one read the file: then that record stays. Returns the
// length of the line to write, which quellon_save_line gives, or -1 to write
// nothing.
EMSCRIPTEN_KEEPALIVE int quellon_save_compare(int size) {
    const HighScore& record = engine->question().record;
    keepFile = highscore::fileKeepsItsRecord(stored(size), seen, record);
    if (keepFile) return -1;
    exchange = highscore::format(record);
    saving = exchange;
    return length(exchange);
}
EMSCRIPTEN_KEEPALIVE const char* quellon_save_line() { return exchange.data(); }
// The score of the record being saved.
EMSCRIPTEN_KEEPALIVE double quellon_saving_score() { return static_cast<double>(engine->question().record.score); }
// Step two: whether the storage took what it was given.
EMSCRIPTEN_KEEPALIVE int quellon_saved(int ok) {
    if (ok && !keepFile) seen = parsed(saving);
    return engine->saved(!ok ? SaveOutcome::Failed : keepFile ? SaveOutcome::Kept : SaveOutcome::Written);
}

// ---- A game.dat the player loads from a file.

EMSCRIPTEN_KEEPALIVE int quellon_largest_file() { return static_cast<int>(kPageFileBytes); }
// The longest name, in bytes of UTF-8, that the page saves.
EMSCRIPTEN_KEEPALIVE int quellon_largest_name() { return static_cast<int>(kPageNameBytes); }

// Reads the file's bytes in the buffer (-1: none) as the game would. Returns
// 1 when they are exactly the line the game writes for what they hold.
EMSCRIPTEN_KEEPALIVE int quellon_inspect(int size) {
    const std::string bytes = size < 0 ? std::string() : exchange.substr(0, static_cast<std::size_t>(size));
    inspected = stored(size);
    return size >= 0 && highscore::format(inspected) == bytes;
}
EMSCRIPTEN_KEEPALIVE double quellon_inspected_score() { return static_cast<double>(inspected.score); }
EMSCRIPTEN_KEEPALIVE const char* quellon_inspected_name() { return inspected.name.c_str(); }

// The inspected record into a window with no game under way, as its next
// load step would show it. Returns 0, changing nothing, during a game or a
// question: the game then reads the file at its next restart.
EMSCRIPTEN_KEEPALIVE int quellon_show_inspected() {
    if (!idle()) return 0;
    GameState& s = engine->editState();
    s.topScore = inspected.score;
    s.topName = inspected.name;
    s.holder = inspected.name;
    s.best = std::to_string(inspected.score);
    seen = inspected;
    return 1;
}

// ---- The drop timers: one clock for all 19, read by the page's one
// system timer. Times are microseconds of performance.now().

// After every event and answer: the timers follow the engine; they stand
// still under a box and count afresh once it is gone.
EMSCRIPTEN_KEEPALIVE void quellon_clock_follow(double now) {
    timers.mirror(engine->state(), !engine->boxOpen() && !engine->ended(), static_cast<std::int64_t>(now));
}
// When the next tick falls, -1 when no timer runs.
EMSCRIPTEN_KEEPALIVE double quellon_clock_next() {
    const std::optional<std::int64_t> next = timers.next();
    return next ? static_cast<double>(*next) : -1;
}
// The timer due at `now`, taking its tick; 0 when none is.
EMSCRIPTEN_KEEPALIVE int quellon_clock_take(double now) {
    return timers.takeDue(static_cast<std::int64_t>(now)).value_or(0);
}

// ---- The window.

EMSCRIPTEN_KEEPALIVE int quellon_ended() { return engine->ended(); }
// 1 while no game is under way: a new build may then take the page's place.
EMSCRIPTEN_KEEPALIVE int quellon_idle() { return idle(); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* quellon_colours() {
    const GameState& s = engine->state();
    for (int i = 0; i < kColumns * kVisibleRows; ++i) colours[i] = static_cast<std::uint8_t>(s.board.colour(i));
    for (int i = 0; i < kPreviewCells; ++i) {
        colours[kColumns * kVisibleRows + i] = static_cast<std::uint8_t>(s.preview[static_cast<std::size_t>(i)]);
    }
    return colours;
}

// The drop speed's level, 1 to 4 (0 for a speed of no level).
EMSCRIPTEN_KEEPALIVE int quellon_level() {
    const auto at = std::find(kLevelSpeeds.begin(), kLevelSpeeds.end(), engine->state().speed);
    return at == kLevelSpeeds.end() ? 0 : static_cast<int>(at - kLevelSpeeds.begin()) + 1;
}

// 0 the score, 1 the best score, 2 its holder: UTF-8, null-terminated.
EMSCRIPTEN_KEEPALIVE const char* quellon_caption(int which) {
    const GameState& s = engine->state();
    return (which == 0 ? s.score : which == 1 ? s.best : s.holder).c_str();
}

}  // extern "C"
