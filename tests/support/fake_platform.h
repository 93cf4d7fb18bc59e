// A platform for tests: answers from queues (or defaults), fractions from a
// queue (or a seeded generator), game.dat in memory, and a log of what the
// game asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/answering.h"

namespace quellon::test {

class FakePlatform : public AnsweringPlatform {
public:
    explicit FakePlatform(std::uint64_t seed = 1) : generator_(seed) {}

    // Queued answers are taken first; then the defaults answer.
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> names;
    std::deque<double> fractions;
    Answer defaultAnswer = Answer::Yes;
    std::optional<std::string> defaultName = std::string("abc");

    HighScore stored;  // what game.dat holds
    bool saveFails = false;
    std::vector<std::string> log;  // "box TITLE", "input", "sound NAME", "save", "restart", "end"
    bool logging = true;

    Answer messageBox(const MessageBox& box) override {
        ++questions;
        note("box ", box.title);
        if (box.buttons == Buttons::Ok) return Answer::Ok;
        if (answers.empty()) return defaultAnswer;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> inputBox(std::string_view) override {
        ++questions;
        note("input", {});
        if (names.empty()) return defaultName;
        std::optional<std::string> n = std::move(names.front());
        names.pop_front();
        return n;
    }
    void playSound(std::string_view fileName) override { note("sound ", fileName); }
    double randomFraction() override {
        if (!fractions.empty()) {
            const double r = fractions.front();
            fractions.pop_front();
            return r;
        }
        return fractionFrom(generator_());
    }
    HighScore loadHighScore() override {
        ++questions;
        return stored;
    }
    SaveOutcome saveHighScore(const HighScore& record) override {
        ++questions;
        note("save", {});
        ++saves;
        if (saveFails) return SaveOutcome::Failed;
        stored = record;
        return SaveOutcome::Written;
    }
    void windowRebuilt() override { note("restart", {}); }
    void endProgram() override { note("end", {}); }

    int saves = 0;
    int questions = 0;  // boxes shown, reads and writes of game.dat

private:
    void note(std::string_view what, std::string_view detail) {
        if (logging) log.push_back(std::string(what) + std::string(detail));
    }
    std::mt19937_64 generator_;
};

}  // namespace quellon::test
