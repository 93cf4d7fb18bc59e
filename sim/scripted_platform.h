// The platform of quellon-sim: boxes are answered from queues, fractions come
// from a queue or a seeded generator, and every effect is printed.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "game/answering.h"

namespace quellon::sim {

// Thrown when a box needs an answer that the script did not queue.
struct NoAnswer {
    std::string what;  // e.g. box "提示"
};

class ScriptedPlatform final : public AnsweringPlatform {
public:
    ScriptedPlatform(const std::filesystem::path& dir, std::uint64_t seed, std::ostream& out, std::ostream& err);

    void queueFraction(double r) { fractions_.push_back(r); }
    void queueAnswer(Answer answer);
    void queueInput(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }

    Answer messageBox(const MessageBox& box) override;
    std::optional<std::string> inputBox(std::string_view prompt) override;
    void playSound(std::string_view fileName) override;
    double randomFraction() override;
    HighScore loadHighScore() override;
    SaveOutcome saveHighScore(const HighScore& record) override;
    void windowRebuilt() override;
    void endProgram() override;

private:
    std::filesystem::path file_;
    std::mt19937_64 generator_;
    std::ostream& out_;
    std::ostream& err_;
    std::deque<double> fractions_;
    std::deque<Answer> yesNo_;
    std::deque<std::optional<std::string>> inputs_;
    std::uint64_t oks_ = 0;
};

}  // namespace quellon::sim
