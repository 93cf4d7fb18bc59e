// The game in a web page: the engine behind a platform whose boxes, sounds,
// storage and random seed belong to the page (page.js). The page calls the
// exports below, one event at a time; a box suspends the engine's call until
// it is answered, so the engine's code is the desktop's, unchanged.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "game/answering.h"
#include "game/seed.h"
#include "highscore/format.h"

namespace {

using namespace quellon;

// clang-format off

// A box: resolves with 1 (OK), 6 (Yes) or 7 (No).
EM_ASYNC_JS(int, page_box, (const char* title, int titleLength, const char* text, int textLength, int yesNo,
                            int info), {
    return await Module.page.box(UTF8ToString(title, titleLength), UTF8ToString(text, textLength), yesNo != 0,
                                 info != 0);
});

// The name box: the typed text's length in UTF-8 bytes, or -1 for a cancel;
// page_take then copies the bytes.
EM_ASYNC_JS(int, page_input, (const char* prompt, int promptLength), {
    const typed = await Module.page.input(UTF8ToString(prompt, promptLength));
    if (typed === null) return -1;
    Module.page.pending = new TextEncoder().encode(typed);
    return Module.page.pending.length;
});

// game.dat's bytes under the page's lock: their length (-1: no file); the
// lock is held until page_save_end.
EM_ASYNC_JS(int, page_save_begin, (), {
    Module.page.pending = await Module.page.storage.lockAndRead();
    return Module.page.pending === null ? -1 : Module.page.pending.length;
});

// Writes the bytes (unless keep) and lets the lock go; 0 when the write failed.
EM_ASYNC_JS(int, page_save_end, (const char* bytes, int length, int keep), {
    return (await Module.page.storage.writeAndUnlock(keep ? null : HEAPU8.slice(bytes, bytes + length))) ? 1 : 0;
});

EM_ASYNC_JS(int, page_read, (), {
    Module.page.pending = await Module.page.storage.load();
    return Module.page.pending === null ? -1 : Module.page.pending.length;
});

EM_JS(void, page_take, (char* to, int length), {
    HEAPU8.set(Module.page.pending.subarray(0, length), to);
    Module.page.pending = null;
});

// The browser's own GB18030 decoder, which gives U+FFFD for what it cannot read.
EM_JS(int, page_gb18030, (const char* bytes, int length), {
    const text = new TextDecoder("gb18030").decode(HEAPU8.subarray(bytes, bytes + length));
    Module.page.pending = new TextEncoder().encode(text);
    return Module.page.pending.length;
});

EM_JS(void, page_sound, (const char* name, int length), { Module.page.sound(UTF8ToString(name, length)); });
EM_JS(void, page_rebuilt, (), { Module.page.rebuilt(); });
EM_JS(void, page_ended, (), { Module.page.ended(); });

// clang-format on

std::string takePending(int length) {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0) page_take(bytes.data(), length);
    return bytes;
}

int length(std::string_view text) { return static_cast<int>(text.size()); }

class BrowserDecoder final : public highscore::LegacyDecoder {
public:
    std::string toUtf8(std::string_view bytes) const override {
        return takePending(page_gb18030(bytes.data(), length(bytes)));
    }
};

const BrowserDecoder decoder;

HighScore parseStored(int stored) { return stored < 0 ? HighScore{} : highscore::parse(takePending(stored), decoder); }

class PagePlatform final : public AnsweringPlatform {
public:
    explicit PagePlatform(std::uint64_t seed) : generator_(seed) {}

    Answer messageBox(const MessageBox& box) override {
        const int answer = page_box(box.title.data(), length(box.title), box.text.data(), length(box.text),
                                    box.buttons == Buttons::YesNo, box.icon == Icon::Information);
        if (box.buttons == Buttons::Ok) return Answer::Ok;
        return answer == static_cast<int>(Answer::Yes) ? Answer::Yes : Answer::No;
    }

    std::optional<std::string> inputBox(std::string_view prompt) override {
        const int typed = page_input(prompt.data(), length(prompt));
        if (typed < 0) return std::nullopt;
        return takePending(typed);
    }

    void playSound(std::string_view fileName) override { page_sound(fileName.data(), length(fileName)); }

    double randomFraction() override { return fractionFrom(generator_()); }

    HighScore loadHighScore() override {
        seen_ = parseStored(page_read());
        return seen_;
    }

    // Another tab may have saved a record at least as high since this one
    // read the file: then that record stays. The read, the comparison and the
    // write happen under one lock, which no box ever waits inside.
    SaveOutcome saveHighScore(const HighScore& record) override {
        const HighScore stored = parseStored(page_save_begin());
        const std::string line = highscore::format(record);
        const bool keep = highscore::fileKeepsItsRecord(stored, seen_, record);
        if (!page_save_end(line.data(), length(line), keep)) return SaveOutcome::Failed;
        if (keep) return SaveOutcome::Kept;
        seen_ = highscore::parse(line, decoder);
        return SaveOutcome::Written;
    }

    void windowRebuilt() override { page_rebuilt(); }
    void endProgram() override { page_ended(); }

private:
    std::mt19937_64 generator_;
    HighScore seen_;  // what this tab last read or wrote
};

std::optional<PagePlatform> platform;
std::optional<AnsweredEngine> engine;

// What the page draws: the 220 visible cells, then the 12 preview cells, one
// colour each (0 face, 1 red, 2 light grey).
std::uint8_t colours[kColumns * kVisibleRows + kPreviewCells];

}  // namespace

extern "C" {

// Builds the window; seedText is ?seed= of the page's address (empty when
// absent), randomSeed the browser's own random bits for the other case.
// Returns 0 when seedText was not a whole number.
EMSCRIPTEN_KEEPALIVE int quellon_start(const char* seedText, std::uint32_t randomHigh, std::uint32_t randomLow) {
    const std::optional<std::uint64_t> fixed = seedFromText(seedText);
    platform.emplace(fixed ? *fixed : (std::uint64_t{randomHigh} << 32 | randomLow));
    engine.emplace(*platform);
    return fixed || *seedText == '\0';
}

// A number that is no command (a page out of step with the engine) does nothing.
EMSCRIPTEN_KEEPALIVE void quellon_menu(int command) {
    if (const std::optional<MenuCommand> c = form::menuCommand(command)) engine->menu(*c);
}
EMSCRIPTEN_KEEPALIVE void quellon_typed(std::uint32_t character) { engine->typed(character); }
// 0 idle, 1 moved, 2 locked.
EMSCRIPTEN_KEEPALIVE int quellon_tick(int timer) { return static_cast<int>(engine->tick(timer)); }

EMSCRIPTEN_KEEPALIVE int quellon_ended() { return engine->ended(); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* quellon_colours() {
    const GameState& s = engine->state();
    for (int i = 0; i < kColumns * kVisibleRows; ++i) colours[i] = static_cast<std::uint8_t>(s.board.colour(i));
    for (int i = 0; i < kPreviewCells; ++i) {
        colours[kColumns * kVisibleRows + i] = static_cast<std::uint8_t>(s.preview[static_cast<std::size_t>(i)]);
    }
    return colours;
}

// 0 the score, 1 the best score, 2 its holder: UTF-8, null-terminated.
EMSCRIPTEN_KEEPALIVE const char* quellon_caption(int which) {
    const GameState& s = engine->state();
    return (which == 0 ? s.score : which == 1 ? s.best : s.holder).c_str();
}

// Drop timer n: its interval while enabled, else 0; and how often it has
// started, so that the page restarts its own timer when the engine does.
EMSCRIPTEN_KEEPALIVE int quellon_timer_interval(int n) {
    const DropTimer& t = engine->state().timer(n);
    return t.enabled() ? t.interval() : 0;
}
EMSCRIPTEN_KEEPALIVE double quellon_timer_starts(int n) {
    return static_cast<double>(engine->state().timer(n).starts());
}

}  // extern "C"
