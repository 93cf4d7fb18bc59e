// The game in a web page, on the driver that every shell runs on: the page
// (its script in site/) is the shell. The driver calls out to the page to
// draw, show a box, arm the one timer, play a sound, read or write game.dat
// and end; the page calls the exports below for the player's events, the
// timer's wake-ups and the answers. Each returns at once.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "driver/driver.h"
#include "game/answering.h"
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

EM_JS(void, page_draw, (const std::uint8_t* colours, int count, const char* score, const char* best,
                        const char* holder, int level), {
    Module.page.draw(HEAPU8.subarray(colours, colours + count),
                     [UTF8ToString(score), UTF8ToString(best), UTF8ToString(holder)], level);
});
EM_JS(void, page_box, (unsigned id, int kind, const char* title, int titleLength, const char* text, int textLength,
                       int yesNo, int info, const char* prompt, int promptLength), {
    Module.page.box(id, kind, UTF8ToString(title, titleLength), UTF8ToString(text, textLength), yesNo !== 0,
                    info !== 0, UTF8ToString(prompt, promptLength));
});
EM_JS(void, page_arm, (double milliseconds), { Module.page.arm(milliseconds); });
EM_JS(void, page_sound, (const char* name, int length), { Module.page.sound(UTF8ToString(name, length)); });
EM_JS(void, page_rebuilt, (), { Module.page.rebuilt(); });
EM_JS(void, page_ended, (), { Module.page.ended(); });
EM_JS(void, page_trace, (const char* line, int length, double due), {
    Module.page.trace(UTF8ToString(line, length), due);
});
EM_JS(void, page_limits, (int fileBytes, int nameBytes), { Module.page.limits(fileBytes, nameBytes); });
// game.dat: a read, or a save's read under the page's lock, begun.
EM_JS(void, page_load, (), { Module.page.load(); });
EM_JS(void, page_save, (), { Module.page.save(); });
// The save's line to write, or the record another tab saved meanwhile, which stays.
EM_JS(void, page_line, (const char* line, int length), { Module.page.line(HEAPU8.slice(line, line + length)); });
EM_JS(void, page_kept, (double score, const char* name, int tie), {
    Module.page.kept(score, UTF8ToString(name), tie !== 0);
});
// The record the storage refused, kept until it is written (length -1:
// none), for the download; `last`: the program has ended and it is not
// tried again.
EM_JS(void, page_unwritten, (const char* line, int length, double score, const char* name, int last), {
    Module.page.unwritten(length < 0 ? null : HEAPU8.slice(line, line + length), score, UTF8ToString(name),
                          last !== 0);
});
EM_JS(void, page_record, (int exact, double score, const char* name), {
    Module.page.record(exact !== 0, score, UTF8ToString(name));
});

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

const BrowserDecoder decoder;

// The largest game.dat the page reads; the names it saves are cut so that
// every line it writes fits, and the page reads back what it wrote.
constexpr std::size_t kPageFileBytes = std::size_t{1} << 20;
constexpr std::size_t kPageNameBytes = kPageFileBytes - 64;
static_assert(kPageNameBytes <= highscore::kMaxNameBytes);

// Bytes from the page: the seed's text, a typed name, a file's bytes.
std::string exchange;
// The size the page gives for game.dat when the storage could not read it
// (the page has told the player why); -1 when there is no file.
constexpr int kUnreadable = -2;

HighScore parsed(int size) {
    if (size < 0) return {};
    return highscore::parse(std::string_view(exchange).substr(0, static_cast<std::size_t>(size)), decoder);
}
std::string typedName(int size) {
    const std::string_view typed = std::string_view(exchange).substr(0, static_cast<std::size_t>(std::max(size, 0)));
    return std::string(highscore::cutName(typed, kPageNameBytes));
}

// game.dat in the browser's storage, which answers later: the page reads or
// writes it and hands back what became of it. A record the storage refused
// is kept as every shell keeps it: tried again before the next read, at the
// next save and once the program has ended.
class PageStore final : public Store {
public:
    void answer(Engine& engine) override {
        engine_ = &engine;
        if (doing_ != Doing::Nothing) return;
        const Question& q = engine.question();
        if (q.kind == Asked::Load) {
            if (kept_.unwritten()) {
                beginSave(Doing::Retry, *kept_.unwritten());
            } else {
                beginRead();
            }
        } else if (q.kind == Asked::Save) {
            beginSave(Doing::Save, kept_.toSave(q.record));
        }
    }
    // The last try of a kept record: it answers after the page has ended
    // the window, and only then is the record still unwritten, if any, told.
    std::string end() override {
        ended_ = true;
        if (doing_ == Doing::Nothing && kept_.unwritten()) beginSave(Doing::Retry, *kept_.unwritten());
        return {};
    }
    // The page has ended the window: unless the last try is under way, the
    // record still unwritten, if any, is what it shows.
    void closed() {
        if (doing_ != Doing::Retry) tellUnwritten(true);
    }

    bool loaded(int size) {
        if (doing_ != Doing::Read) return false;
        doing_ = Doing::Nothing;
        // A storage that cannot be read gives what this tab last read or wrote.
        if (size != kUnreadable) seen_ = parsed(size);
        return engine_->question().kind == Asked::Load && engine_->loaded(kept_.toShow(seen_));
    }
    // The file as it is now, under the page's lock: another tab may have
    // saved a record at least as high since this one read it, which stays;
    // otherwise the page is handed the line to write.
    void compare(int size) {
        if (doing_ != Doing::Save && doing_ != Doing::Retry) return;
        const HighScore onFile = size == kUnreadable ? seen_ : parsed(size);
        keep_ = highscore::fileKeepsItsRecord(onFile, seen_, written_);
        if (keep_) {
            line_.clear();
            page_kept(static_cast<double>(onFile.score), onFile.name.c_str(), onFile.score == written_.score);
            return;
        }
        line_ = highscore::format(written_);
        page_line(line_.data(), length(line_));
    }
    bool saved(bool ok) {
        if (doing_ != Doing::Save && doing_ != Doing::Retry) return false;
        const Doing done = std::exchange(doing_, Doing::Nothing);
        if (ok && !keep_) seen_ = highscore::parse(line_, decoder);
        const SaveOutcome outcome = !ok ? SaveOutcome::Failed : keep_ ? SaveOutcome::Kept : SaveOutcome::Written;
        // The page tells the player why itself, as the storage fails.
        kept_.saved(written_, outcome, {});
        tellUnwritten(done == Doing::Retry && ended_);
        if (done == Doing::Retry) {
            // The read that the retry came before.
            if (!ended_ && engine_->question().kind == Asked::Load) beginRead();
            return true;
        }
        if (engine_->question().kind != Asked::Save) return false;
        return engine_->saved(KeptRecord::told(engine_->question().record, written_, outcome));
    }
    // The player replaced game.dat with a file of `size` bytes, which the
    // storage took or refused, as a save of its record: the player's choice
    // stands in place of a record kept unwritten, and a refused one is kept.
    void imported(int size, bool ok) {
        kept_.saved(parsed(size), ok ? SaveOutcome::Written : SaveOutcome::Failed, {});
        tellUnwritten(false);
    }

private:
    enum class Doing : unsigned char { Nothing, Read, Save, Retry };

    void beginRead() {
        doing_ = Doing::Read;
        page_load();
    }
    void beginSave(Doing doing, HighScore record) {
        doing_ = doing;
        written_ = std::move(record);
        page_save();
    }
    // What the page shows of the record kept unwritten.
    void tellUnwritten(bool last) {
        const std::optional<HighScore>& record = kept_.unwritten();
        if (!record) return page_unwritten(nullptr, -1, 0, "", last);
        const std::string line = highscore::format(*record);
        page_unwritten(line.data(), length(line), static_cast<double>(record->score), record->name.c_str(), last);
    }

    Engine* engine_ = nullptr;
    Doing doing_ = Doing::Nothing;
    bool keep_ = false;
    bool ended_ = false;
    // What this tab last read or wrote of the browser's one game.dat.
    HighScore seen_;
    HighScore written_;  // the save's record, the kept one on a retry
    std::string line_;
    KeptRecord kept_;
};

PageStore* store = nullptr;

class Page final : public Shell {
public:
    void draw(const GameState& s) override {
        for (int i = 0; i < kColumns * kVisibleRows; ++i) colours_[i] = static_cast<std::uint8_t>(s.board.colour(i));
        for (int i = 0; i < kPreviewCells; ++i) {
            colours_[kColumns * kVisibleRows + i] = static_cast<std::uint8_t>(s.preview[static_cast<std::size_t>(i)]);
        }
        // The drop speed's level for the Speed menu, 1 to 4 (0 for a speed of no level).
        const auto at = std::find(kLevelSpeeds.begin(), kLevelSpeeds.end(), s.speed);
        const int level = at == kLevelSpeeds.end() ? 0 : static_cast<int>(at - kLevelSpeeds.begin()) + 1;
        page_draw(colours_, static_cast<int>(sizeof colours_), s.score.c_str(), s.best.c_str(), s.holder.c_str(),
                  level);
    }
    void showBox(const Box& box) override {
        page_box(static_cast<unsigned>(box.id), static_cast<int>(box.kind), box.message.title.data(),
                 length(box.message.title), box.message.text.data(), length(box.message.text),
                 box.message.buttons == Buttons::YesNo, box.message.icon == Icon::Information, box.prompt.data(),
                 length(box.prompt));
    }
    void arm(std::optional<std::int64_t> wait) override { page_arm(wait ? static_cast<double>(*wait) / 1000 : -1); }
    void playSound(std::string_view fileName) override { page_sound(fileName.data(), length(fileName)); }
    void endProgram(std::string_view) override {
        page_ended();
        store->closed();
    }

private:
    // The 220 visible cells, then the 12 preview cells, one colour each.
    std::uint8_t colours_[kColumns * kVisibleRows + kPreviewCells] = {};
};

Page page;
std::optional<Driver> driver;

// No game under way and no question asked: the window waits for New.
bool idle() {
    const Engine& engine = driver->engine();
    if (engine.waiting() || engine.ended()) return false;
    const auto& timers = engine.state().timers;
    return std::none_of(timers.begin(), timers.end(), [](const DropTimer& t) { return t.enabled(); });
}

}  // namespace

extern "C" {

// Room for `size` bytes from the page, which it fills before the next call.
EMSCRIPTEN_KEEPALIVE char* quellon_buffer(int size) {
    exchange.assign(static_cast<std::size_t>(size), '\0');
    return exchange.data();
}

// Builds the driver and starts it: the first read of game.dat is asked at
// once. The buffer holds ?seed= of the page's address (empty when absent),
// randomHigh and randomLow the browser's own random bits for the other case;
// traced: ?trace, each tick told to the page. Returns 0 when the seed was
// not a whole number.
EMSCRIPTEN_KEEPALIVE int quellon_start(std::uint32_t randomHigh, std::uint32_t randomLow, int traced) {
    const std::optional<std::uint64_t> fixed = seedFromText(exchange.c_str());
    page_limits(static_cast<int>(kPageFileBytes), static_cast<int>(kPageNameBytes));
    auto owned = std::make_unique<PageStore>();
    store = owned.get();
    Driver::Options options;
    options.seed = fixed ? *fixed : (std::uint64_t{randomHigh} << 32 | randomLow);
    options.rebuilt = page_rebuilt;
    // The driver's clock is the page's performance.now(), in microseconds.
    if (traced) {
        options.trace = [](std::string_view line) {
            page_trace(line.data(), length(line), static_cast<double>(driver->lastDue()) / 1000);
        };
    }
    driver.emplace(page, std::move(owned), std::move(options));
    driver->start();
    return fixed || exchange.empty();
}

// ---- Events.

// A number that is no command (a page out of step with the engine) does nothing.
EMSCRIPTEN_KEEPALIVE void quellon_command(int command) {
    if (const std::optional<MenuCommand> c = form::menuCommand(command)) driver->command(*c);
}
EMSCRIPTEN_KEEPALIVE void quellon_key(std::uint32_t character) { driver->key(character); }
EMSCRIPTEN_KEEPALIVE void quellon_wake() { driver->wake(); }

// ---- The answers: to box `id` (1 OK, 6 Yes, 7 No; the typed name, `size`
// bytes of UTF-8 in the buffer, -1 for a cancel) and to game.dat's read and
// save. Each returns 0 when it does not fit the question.

EMSCRIPTEN_KEEPALIVE int quellon_answer(unsigned id, int code) {
    for (const Answer a : {Answer::Ok, Answer::Yes, Answer::No}) {
        if (code == static_cast<int>(a)) return driver->answer(id, a);
    }
    return 0;
}
EMSCRIPTEN_KEEPALIVE int quellon_answer_text(unsigned id, int size) {
    if (size < 0) return driver->answerText(id, std::nullopt);
    return driver->answerText(id, typedName(size));
}
// The tab goes away: a record whose name box is open is kept with the
// `size` bytes typed so far, and its save is asked for at once.
EMSCRIPTEN_KEEPALIVE void quellon_session_ends(int size) { driver->sessionEnds(typedName(size)); }

// game.dat's bytes in the buffer, `size` of them; -1: there is no file.
EMSCRIPTEN_KEEPALIVE int quellon_loaded(int size) {
    const bool taken = store->loaded(size);
    driver->storeAnswered();
    return taken;
}
// The save's read under the lock (-1: no file): the line to write or the
// record that stays comes back to the page before this returns.
EMSCRIPTEN_KEEPALIVE void quellon_save(int size) { store->compare(size); }
// Whether the storage took the line (or, with none to write, let go of its lock).
EMSCRIPTEN_KEEPALIVE int quellon_saved(int ok) {
    const bool taken = store->saved(ok != 0);
    driver->storeAnswered();
    return taken;
}

// ---- A game.dat the player loads from a file.

// Reads the file's bytes in the buffer (-1: none) as the game would, and
// tells the page the record and whether its bytes are exactly the line the
// game writes for it.
EMSCRIPTEN_KEEPALIVE void quellon_inspect(int size) {
    const HighScore record = parsed(size);
    const bool exact =
        size >= 0 && highscore::format(record) == std::string_view(exchange).substr(0, static_cast<std::size_t>(size));
    page_record(exact, static_cast<double>(record.score), record.name.c_str());
}

// The file's bytes in the buffer, which the storage took (ok) or refused in
// place of game.dat. With no game under way the window reads and shows it
// at once, as its load step does; 0 during a game or a question, when the
// game reads it at its next restart.
EMSCRIPTEN_KEEPALIVE int quellon_imported(int size, int ok) {
    store->imported(size, ok != 0);
    return driver->showRecord();
}

// 1 while no game is under way: a new build may then take the page's place.
EMSCRIPTEN_KEEPALIVE int quellon_idle() { return idle(); }

}  // extern "C"
