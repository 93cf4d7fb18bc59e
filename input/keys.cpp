/*
 * Passes one typed character through a fixed sequence: restart, pause question, then the moves and
 * turns for the current kind, with the timer speed-up in between. No step returns early, so '-'
 * and '+' still run on into the later blocks.
 */
#include "input/keys.h"

#include "input/moves.h"

namespace quellon {

void keyPress(Game& game, char32_t character) {
    GameState& s = game.state();
    if (character == U'-') game.restartWindow();
    if (character == U'+') {
        const Answer answer =
            game.platform().messageBox({kPauseTitle, kPauseText, Buttons::YesNo, Icon::None});
        s.pauseAnswer = static_cast<int>(answer);
    }

    // kind survives a restart, so the blocks below still see the last piece's kind.
    const std::int64_t kind = value(s.kind);
    if (kind == 7) {
        turn(game, 7, character);
        moveByTimers(game, character, {17, 18, 16, 19});
    }
    if (kind == 6) {
        moveByTimers(game, character, {12, 13, 14, 15});
        turn(game, 6, character);
    }
    // Kind 5 turns between its two move calls, so the call for 11 works on whatever the turn left.
    if (kind == 5) {
        moveByTimers(game, character, {10});
        turn(game, 5, character);
        moveByTimers(game, character, {11});
    }
    if (kind == 4) {
        moveByTimers(game, character, {8, 9});
        turn(game, 4, character);
    }
    if (kind == 1) {
        turn(game, 1, character);
        moveKindOne(game, character);
    }
    // This applies whatever the kind; kinds 2 and 3 come after it, so their moves start with the
    // interval already at 1.
    if (character == U'1') {
        for (DropTimer& timer : s.timers) timer.setInterval(1);
    }
    if (kind == 2) moveSquare(game, character);
    if (kind == 3) {
        moveBar(game, character);
        turn(game, 3, character);
    }
}

}  // namespace quellon
