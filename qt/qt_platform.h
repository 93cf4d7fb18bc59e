// The platform of the desktop game: Qt's modal boxes, the sounds, a clock-
// seeded generator (QUELLON_SEED fixes it) and game.dat in the program's
// folder, or in the player's data folder when the program's is read-only.
#pragma once

#include <filesystem>
#include <functional>
#include <random>

#include "game/answering.h"

class QWidget;

namespace quellon {

class Sounds;

class QtPlatform final : public AnsweringPlatform {
public:
    // Called before a box shows (true) and after it closes (false).
    using BoxHook = std::function<void(bool open)>;

    QtPlatform(QWidget* window, std::filesystem::path folder, Sounds& sounds, BoxHook boxOpen = {});

    Answer messageBox(const MessageBox& box) override;
    std::optional<std::string> inputBox(std::string_view prompt) override;
    void playSound(std::string_view fileName) override;
    double randomFraction() override;
    HighScore loadHighScore() override;
    SaveOutcome saveHighScore(const HighScore& record) override;
    void windowRebuilt() override;
    void endProgram() override;

private:
    template <typename Show>
    auto modal(Show show);

    QWidget* window_;
    std::filesystem::path folder_;
    std::filesystem::path userFolder_;
    Sounds& sounds_;
    BoxHook boxOpen_;
    std::mt19937_64 generator_;
};

}  // namespace quellon
