// Any bytes as a stream of events for the engine: ticks of any timer, typed
// characters of any value, key storms, menu commands, answers and names for
// the boxes, fractions, game.dat contents and failed saves. After every event the
// invariants of the random-play test must hold; an event that arrives while a
// box is open, or after the program ended, must change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "fuzz/checks.h"
#include "game/engine.h"
#include "highscore/store.h"
#include "sim/transcript.h"
#include "tests/support/fake_platform.h"
#include "tests/support/invariants.h"

namespace quellon::fuzz {
namespace {

std::string snapshot(const GameState& s) {
    std::ostringstream out;
    sim::dump(out, s);
    for (const DropTimer& t : s.timers) out << ' ' << t.starts();
    return out.str();
}

// The fake platform with game.dat kept as the bytes of a real file, and a
// player who may press keys or choose menus while a box is open.
class FuzzPlatform : public test::FakePlatform {
public:
    explicit FuzzPlatform(FuzzedDataProvider& data) : data_(data) { logging = false; }

    void attach(AnsweredEngine* engine) { engine_ = engine; }
    std::uint64_t calls() const { return calls_; }

    // Events that the next box receives while it is open.
    int intrusions = 0;
    std::string file;  // game.dat

    Answer messageBox(const MessageBox& box) override {
        ++calls_;
        intrude();
        return FakePlatform::messageBox(box);
    }
    std::optional<std::string> inputBox(std::string_view prompt) override {
        ++calls_;
        intrude();
        return FakePlatform::inputBox(prompt);
    }
    void playSound(std::string_view name) override {
        ++calls_;
        FakePlatform::playSound(name);
    }
    double randomFraction() override {
        ++calls_;
        return FakePlatform::randomFraction();
    }
    HighScore loadHighScore() override {
        ++calls_;
        HighScore record = highscore::parse(file);
        loadedScore_ = record.score;
        return record;
    }
    SaveOutcome saveHighScore(const HighScore& record) override {
        ++calls_;
        ++saves;
        check(engine_ != nullptr && record.score == engine_->state().topScore, "the saved score is not the best");
        check(record.score >= loadedScore_, "a game over lowered the best score");
        if (saveFails) return SaveOutcome::Failed;
        file = highscore::format(record);
        stored = highscore::parse(file);  // what the file now holds
        check(stored.score == record.score, "the saved score reads back otherwise", file);
        return SaveOutcome::Written;
    }

    // One event, as the player or a timer sends it.
    void event(AnsweredEngine& engine);
    void checkAfterEvent(const AnsweredEngine& engine) const;

private:
    void intrude() {
        if (intrusions == 0 || engine_ == nullptr) return;
        const int count = std::exchange(intrusions, 0);
        const std::string before = snapshot(engine_->state());
        const std::uint64_t callsBefore = calls_;
        const bool outer = std::exchange(nested_, true);
        for (int i = 0; i < count; ++i) event(*engine_);
        nested_ = outer;
        check(calls_ == callsBefore, "an event reached the platform while a box was open");
        check(snapshot(engine_->state()) == before, "an event changed the game while a box was open");
    }

    FuzzedDataProvider& data_;
    AnsweredEngine* engine_ = nullptr;
    std::uint64_t calls_ = 0;
    std::int64_t loadedScore_ = 0;
    bool nested_ = false;
};

void FuzzPlatform::event(AnsweredEngine& engine) {
    static constexpr char32_t kKeys[] = {U'4', U'5', U'6', U'1', U'+', U'-'};
    const std::uint8_t op = data_.ConsumeIntegral<std::uint8_t>();
    if (op < 100) {
        const std::optional<int> timer = enabledTimer(engine.state());
        engine.tick(timer.value_or(1));
    } else if (op < 120) {
        engine.tick(data_.ConsumeIntegralInRange<int>(-1, kDropTimers + 1));  // any timer, and none
    } else if (op < 190) {
        engine.typed(kKeys[data_.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)]);
    } else if (op < 205) {
        engine.typed(data_.ConsumeIntegral<char32_t>());
    } else if (op < 225) {
        engine.menu(static_cast<MenuCommand>(data_.ConsumeIntegralInRange<int>(0, 8)));
    } else if (op < 233) {
        answers.push_back(data_.ConsumeBool() ? Answer::Yes : Answer::No);
    } else if (op < 239) {
        if (data_.ConsumeBool()) {
            names.push_back(data_.ConsumeRandomLengthString(40));
        } else {
            names.push_back(std::nullopt);
        }
    } else if (op < 243) {
        // The platform promises 0 <= r < 1.
        fractions.push_back(std::min(data_.ConsumeProbability<double>(), std::nextafter(1.0, 0.0)));
    } else if (op < 245) {
        file = data_.ConsumeRandomLengthString(64);  // read at the next load step
    } else if (op < 246) {
        saveFails = !saveFails;
    } else if (op < 248) {
        // A key held down or a stuck keyboard: long enough to wrap turn7.
        const char32_t key = kKeys[data_.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
        // Mostly short; the long ones are slow to check.
        const int count = data_.ConsumeIntegralInRange<int>(1, 1 << data_.ConsumeIntegralInRange<int>(0, 16));
        for (int i = 0; i < count && !engine.ended(); ++i) {
            engine.typed(key);
            // Within a box the game is halfway through an event; intrude() compares it whole.
            if (!nested_) checkAfterEvent(engine);
        }
    } else {
        intrusions = data_.ConsumeIntegralInRange<int>(1, 4);
    }
}

void FuzzPlatform::checkAfterEvent(const AnsweredEngine& engine) const {
    const GameState& s = engine.state();
    const std::string broken = test::checkInvariants(s, *this);
    if (!broken.empty()) fail("invariant broken:", broken);
    check(s.topScore >= loadedScore_, "the best score fell below the one loaded");
}

void play(FuzzedDataProvider& data) {
    FuzzPlatform platform(data);
    std::optional<AnsweredEngine> engine;
    engine.emplace(platform);
    platform.attach(&*engine);
    while (data.remaining_bytes() > 0) {
        platform.event(*engine);
        platform.checkAfterEvent(*engine);

        if (engine->ended()) {
            const GameState& s = engine->state();
            // The program has ended: nothing may reach it any more.
            const std::string before = snapshot(s);
            const std::uint64_t calls = platform.calls();
            platform.intrusions = 0;
            platform.event(*engine);
            check(platform.calls() == calls && snapshot(s) == before, "an event reached an ended program");
            // The next run of the program reads the file this one left.
            platform.attach(nullptr);
            engine.emplace(platform);
            platform.attach(&*engine);
        }
    }
}

}  // namespace
}  // namespace quellon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    quellon::fuzz::play(provider);
    return 0;
}
