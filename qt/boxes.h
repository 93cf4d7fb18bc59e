// The game's boxes: shown window-modal on the game's window, they return at
// once and hand their answer back when they close, then delete themselves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/platform.h"

class QDialog;
class QWidget;

namespace quellon {

QDialog* openMessageBox(QWidget* window, const MessageBox& box, std::function<void(Answer)> answered);
// The typed text, or nothing when the player cancels.
QDialog* openNameBox(QWidget* window, std::string_view prompt,
                     std::function<void(std::optional<std::string>)> answered);

}  // namespace quellon
