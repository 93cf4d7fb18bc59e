// Typed characters: "-" restart, "+" pause, "1" fast drop, "4" left,
// "5" right, "6" turn. Bound to characters, so the keypad and the main
// keyboard act alike.
#pragma once

#include "game/game.h"

namespace quellon {

Procedure keyPress(Game& game, char32_t character);

// Only "-" and "+" can stop at a question; every other character goes
// straight to the blocks of the falling piece, the rest of keyPress.
constexpr bool keyMayWait(char32_t character) { return character == U'-' || character == U'+'; }
void pieceKeys(Game& game, char32_t character);

}  // namespace quellon
