/*
 * Carries one typed character to its effect: a restart or pause, which can suspend the procedure
 * at a question, then the falling piece's moves and turns, chosen by the state's kind.
 */
#include "game/keys.h"

#include "game/moves.h"

namespace quellon {

Procedure keyPress(Game& game, char32_t character) {
    if (character == U'-') co_await game.restartWindow();
    if (character == U'+') {
        const Answer answer = co_await game.messageBox({kPauseTitle, kPauseText, Buttons::YesNo, Icon::None});
        game.state().pauseAnswer = static_cast<int>(answer);
    }
    // "-" and "+" come through here too once answered, but match no test in pieceKeys.
    pieceKeys(game, character);
}

void pieceKeys(Game& game, char32_t character) {
    GameState& s = game.state();
    // kind survives a restart, so the blocks below still see the last piece's shape.
    const auto shape = static_cast<Shape>(value(s.kind));
    if (shape == Shape::J) {
        turn(game, Shape::J, character);
        // Each listed orientation whose timer runs shifts the anchor in turn, so two running
        // timers can move the piece two columns.
        moveByTimers<17, 18, 16, 19>(game, character);
    }
    if (shape == Shape::L) {
        moveByTimers<12, 13, 14, 15>(game, character);
        turn(game, Shape::L, character);
    }
    if (shape == Shape::Z) {
        moveByTimers<10>(game, character);
        turn(game, Shape::Z, character);
        moveByTimers<11>(game, character);
    }
    if (shape == Shape::S) {
        moveByTimers<8, 9>(game, character);
        turn(game, Shape::S, character);
    }
    if (shape == Shape::T) {
        turn(game, Shape::T, character);
        moveT(game, character);
    }
    if (character == U'1') {
        // Reaches disabled timers too. A turn that is taken puts s.speed back on the timer it
        // starts, which ends the fast drop.
        for (DropTimer& timer : s.timers) timer.setInterval(1);
    }
    if (shape == Shape::Square) moveSquare(game, character);
    if (shape == Shape::Bar) {
        moveBar(game, character);
        turn(game, Shape::Bar, character);
    }
}

}  // namespace quellon
