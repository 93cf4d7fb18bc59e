#include "driver/driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "driver/trace.h"
#include "game/answering.h"
#include "game/seed.h"
#include "game/trace_lines.h"
#include "highscore/format.h"
#ifdef _WIN32
#include "highscore/store_windows.h"
#else
#include "highscore/places.h"
#endif

namespace quellon {
namespace {

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t seedOf(const std::optional<std::uint64_t>& given) {
    if (given) return *given;
    const auto clock = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
#ifdef __EMSCRIPTEN__
    return clock;  // a page has no environment: its seed comes from its address
#else
    return windowSeed(std::getenv("QUELLON_SEED"), clock, stderr);
#endif
}

template <typename GameDat>
class GameDatStore final : public Store {
public:
    explicit GameDatStore(GameDat gameDat) : answers_(std::move(gameDat)) {}
    void answer(Engine& engine) override { answers_.answer(engine); }
    std::string end() override { return answers_.end(); }

private:
    FileAnswers<GameDat> answers_;
};

// A wake-up hands at most this many ticks to the engine, so that input keeps
// flowing whatever the timers do.
constexpr int kTicksPerWake = 64;

}  // namespace

#ifdef _WIN32
std::unique_ptr<Store> gameDatBeside(const std::wstring& folder) {
    return std::make_unique<GameDatStore<gamefile::windows::GameDat>>(gamefile::windows::GameDat{folder});
}
#else
std::unique_ptr<Store> gameDatBeside(const std::filesystem::path& folder) {
    return std::make_unique<GameDatStore<gamefile::GameDat>>(gamefile::GameDat{folder});
}
#endif

Driver::Driver(Shell& shell, std::unique_ptr<Store> store, Options options)
    : shell_(shell),
      store_(std::move(store)),
      now_(options.now ? std::move(options.now) : steadyMicros),
      trace_(std::move(options.trace)),
      rebuilt_(std::move(options.rebuilt)),
      generator_(seedOf(options.seed)),
      engine_(*this) {
#ifndef __EMSCRIPTEN__
    // A page has no environment: its trace comes from its address.
    if (!trace_ && trace::enabled()) trace_ = trace::event;
#endif
    answerStore();  // the load step reads game.dat before the window shows
}

void Driver::start() {
    started_ = true;
    sync();
}

void Driver::trace(const std::string& line) {
    if (trace_) trace_(line);
}

void Driver::key(char32_t character) {
    if (trace_) trace(keyTrace(character));
    engine_.typed(character);
    sync();
}

void Driver::command(MenuCommand command) {
    if (trace_) trace(menuTrace(command));
    engine_.menu(command);
    sync();
}

void Driver::wake() {
    for (int i = 0; i < kTicksPerWake && running(); ++i) {
        const std::optional<std::int64_t> due = clock_.next();
        const std::optional<int> timer = clock_.takeDue(now());
        if (!timer) break;
        lastDue_ = due.value_or(0);
        const TickOutcome outcome = engine_.tick(*timer);
        // A tick's line tells that its step has run to its end: a lock that
        // ends the game is told once its boxes are answered.
        if (trace_) tickLine_ = tickTrace(*timer, outcome);
        answerStore();
        if (!engine_.waiting() && !tickLine_.empty()) trace(std::exchange(tickLine_, {}));
        clock_.mirror(engine_.state(), running(), now());
    }
    sync();
}

bool Driver::showRecord() {
    if (ended_ || !engine_.showRecord()) return false;
    sync();
    return true;
}

bool Driver::answer(std::uint64_t id, Answer given) {
    if (id == 0 || id != asked_) return false;
    asked_ = 0;
    const bool taken = engine_.answer(given);
    sync();
    return taken;
}

bool Driver::answerText(std::uint64_t id, std::optional<std::string> text) {
    if (id == 0 || id != asked_) return false;
    asked_ = 0;
    const bool taken = engine_.answerText(std::move(text));
    sync();
    return taken;
}

void Driver::sessionEnds(std::optional<std::string> typedSoFar) {
    sessionEnding_ = true;
    asked_ = 0;  // the shell's box is gone unanswered
    engine_.sessionEnds(std::move(typedSoFar));
    sync();
}

void Driver::hold(bool held) {
    held_ = held;
    sync();
}

void Driver::answerStore() { store_->answer(engine_); }

std::string_view shownName(std::string_view name) { return highscore::shownName(name); }
const std::size_t kNameBytes = highscore::kMaxNameBytes;

void Driver::sync() {
    if (!started_ || ended_) return;
    // A shell may answer a box inside showBox, or send events from a box's
    // own loop: the outer call then goes round again.
    if (syncing_) {
        again_ = true;
        return;
    }
    syncing_ = true;
    do {
        again_ = false;
        answerStore();
        if (!engine_.waiting() && !tickLine_.empty()) trace(std::exchange(tickLine_, {}));
        if (engine_.boxOpen() && asked_ == 0) {
            const Question& q = engine_.question();
            asked_ = ++lastBox_;
            shell_.showBox(Box{asked_, q.kind, q.box, q.prompt});
        }
    } while (again_);
    syncing_ = false;
    clock_.mirror(engine_.state(), running(), now());
    if (engine_.ended()) {
        ended_ = true;
        shell_.arm(std::nullopt);
        shell_.draw(engine_.state());
        const std::string notice = store_->end();
        shell_.endProgram(sessionEnding_ ? std::string_view() : std::string_view(notice));
        return;
    }
    shell_.arm(clock_.wait(now()));
    shell_.draw(engine_.state());
}

}  // namespace quellon
