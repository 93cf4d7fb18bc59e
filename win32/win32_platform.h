// The platform of the Windows game: MessageBoxW and a small name dialog,
// PlaySoundW from the program's folder, a clock-seeded generator
// (QUELLON_SEED fixes it) and game.dat beside the program, or in
// %APPDATA%\Quellon when the program's folder cannot be written.
#pragma once

#include "win32/system.h"

#include <functional>
#include <random>
#include <string>

#include "game/answering.h"

namespace quellon::win32 {

class Win32Platform final : public AnsweringPlatform {
public:
    // Called before a box shows (true) and after it closes (false).
    using BoxHook = std::function<void(bool open)>;

    Win32Platform(std::wstring folder, BoxHook boxOpen);

    // The window that owns the boxes; none until it exists.
    void setOwner(HWND owner) { owner_ = owner; }

    Answer messageBox(const MessageBox& box) override;
    std::optional<std::string> inputBox(std::string_view prompt) override;
    void playSound(std::string_view fileName) override;
    double randomFraction() override;
    HighScore loadHighScore() override;
    SaveOutcome saveHighScore(const HighScore& record) override;
    void windowRebuilt() override {}
    void endProgram() override {}

private:
    std::wstring folder_;  // the program's, without a trailing separator
    std::wstring userFolder_;
    BoxHook boxOpen_;
    HWND owner_ = nullptr;
    std::mt19937_64 generator_;
};

}  // namespace quellon::win32
