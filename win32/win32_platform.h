// The Windows side of the game: PlaySoundW from the program's folder, and
// the game's boxes for the window, which answers the engine's questions with
// them.
#pragma once

#include "win32/system.h"

#include <optional>
#include <string>
#include <string_view>

#include "game/platform.h"

namespace quellon::win32 {

// Plays a WAV file of the program's `folder` in the background; a new sound
// cuts off the one playing, a missing file plays nothing.
void playSound(const std::wstring& folder, std::string_view fileName);

// The game's boxes, modal to `owner`: MessageBoxW and a small name dialog
// (nothing when the player cancels it).
Answer showMessageBox(HWND owner, const MessageBox& box);
std::optional<std::string> askName(HWND owner, std::string_view prompt);
// While the name box is open: the text typed so far, and closing it without
// an answer. Nothing while it is not.
std::optional<std::string> nameTypedSoFar();
void closeNameBox();

}  // namespace quellon::win32
