// Plays the engine with a long random stream of ticks, typed characters and
// menu commands, checking after every event what must always hold.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "game/engine.h"
#include "tests/support/fake_platform.h"
#include "tests/support/invariants.h"

namespace quellon::test {

class RandomPlayer {
public:
    explicit RandomPlayer(std::uint64_t seed) : rng_(seed), platform_(seed ^ 0x9e3779b97f4a7c15ULL) {
        platform_.logging = false;
        restartProgram();
    }

    FakePlatform& platform() { return platform_; }
    const AnsweredEngine& engine() const { return *engine_; }
    std::uint64_t programs() const { return programs_; }

    // One random event; a program that ended is started again.
    void step() {
        prepare();
        act();
    }

    // The player's own book-keeping: a new program after the last one ended,
    // answers queued for the boxes to come.
    void prepare() {
        if (engine_->ended()) restartProgram();
        queueAnswers();
    }

    // The event itself, sent to the engine.
    void act() {
        // Now and then the player turns restless: many keys between ticks let a
        // piece wander across the walls, climb, and reach the hidden rows.
        if (pick(300) == 0) restless_ = !restless_;
        const std::uint32_t roll = pick(1000);
        if (roll < (restless_ ? 100u : 700u)) {
            if (const std::optional<int> timer = enabledTimer(engine_->state())) engine_->tick(*timer);
        } else if (roll < 960) {
            static constexpr char32_t keys[] = {U'4', U'5', U'6', U'1', U'4', U'5', U'6',
                                                U'6', U'+', U'-', U'a', U'7', U'0', U'\u56db'};
            // "-" and "+" are rarer than the moves, or games would seldom end.
            char32_t key = keys[pick(sizeof keys / sizeof keys[0])];
            if ((key == U'-' || key == U'+') && pick(8) != 0) key = U'6';
            engine_->typed(key);
        } else {
            static constexpr MenuCommand menus[] = {MenuCommand::New,    MenuCommand::Level1, MenuCommand::Level2,
                                                    MenuCommand::Level3, MenuCommand::Level4, MenuCommand::About,
                                                    MenuCommand::Key,    MenuCommand::New};
            MenuCommand command = menus[pick(sizeof menus / sizeof menus[0])];
            if (pick(400) == 0) command = pick(2) ? MenuCommand::Quit : MenuCommand::Close;
            engine_->menu(command);
        }
    }

private:
    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

    void restartProgram() {
        engine_ = std::make_unique<AnsweredEngine>(platform_);
        ++programs_;
    }

    // Most lose questions get Yes so that games follow one another; names
    // include the characters the file cannot carry.
    void queueAnswers() {
        if (platform_.answers.empty()) platform_.answers.push_back(pick(20) ? Answer::Yes : Answer::No);
        if (platform_.names.empty()) {
            static const char* const names[] = {"abc", "a\"b", "x\r\ny", "", "张三", " lead, trail "};
            if (pick(10) == 0) {
                platform_.names.push_back(std::nullopt);
            } else {
                platform_.names.push_back(std::string(names[pick(6)]));
            }
        }
    }

    std::mt19937_64 rng_;
    FakePlatform platform_;
    std::unique_ptr<AnsweredEngine> engine_;
    std::uint64_t programs_ = 0;
    bool restless_ = false;
};

}  // namespace quellon::test
