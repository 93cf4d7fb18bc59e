// Sideways moves and turns of the falling piece. Neither tests occupied cells
// (apart from one cell of orientation 2) and a turn tests no wall at all:
// pieces can be pushed into the stack or turned across the side walls.
// Only a move or turn that would reach outside the board's cells is refused.
#pragma once

#include <span>

#include "game/game.h"

namespace quellon {

// The moves of the shapes whose tests ask each orientation's timer (S, Z, L, J),
// for the listed orientations in order.
void moveByTimers(Game& game, char32_t character, std::span<const int> orientations);
template <int... Orientations>
void moveByTimers(Game& game, char32_t character) {
    // A constant list, not one built on the stack at every key.
    static constexpr int kOrientations[] = {Orientations...};
    moveByTimers(game, character, kOrientations);
}
void moveSquare(Game& game, char32_t character);
void moveBar(Game& game, char32_t character);
void moveT(Game& game, char32_t character);

// On "6": the next orientation of the shape in its cycle.
void turn(Game& game, Shape shape, char32_t character);

}  // namespace quellon
