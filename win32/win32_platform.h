// The Windows side of the game: PlaySoundW from the program's folder and a
// clock-seeded generator (QUELLON_SEED fixes it) for the engine; the game's
// boxes for the window, which answers the engine's questions with them.
#pragma once

#include "win32/system.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "game/platform.h"

namespace quellon::win32 {

class Win32Platform final : public Platform {
public:
    explicit Win32Platform(std::wstring folder);

    void playSound(std::string_view fileName) override;
    double randomFraction() override;
    void windowRebuilt() override {}
    void endProgram() override {}

private:
    std::wstring folder_;  // the program's, without a trailing separator
    std::mt19937_64 generator_;
};

// The game's boxes, modal to `owner`: MessageBoxW and a small name dialog
// (nothing when the player cancels it).
Answer showMessageBox(HWND owner, const MessageBox& box);
std::optional<std::string> askName(HWND owner, std::string_view prompt);
// While the name box is open: the text typed so far, and closing it without
// an answer. Nothing while it is not.
std::optional<std::string> nameTypedSoFar();
void closeNameBox();

}  // namespace quellon::win32
