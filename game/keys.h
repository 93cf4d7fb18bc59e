// Typed characters: "-" restart, "+" pause, "1" fast drop, "4" left,
// "5" right, "6" turn. Bound to characters, so the keypad and the main
// keyboard act alike.
#pragma once

#include "game/game.h"

namespace quellon {

Procedure keyPress(Game& game, char32_t character);

}  // namespace quellon
