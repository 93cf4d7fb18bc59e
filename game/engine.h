// The engine's front door: every event of the window (a menu command, a typed
// character, a tick of a drop timer) enters here, one at a time.
#pragma once

#include "game/form.h"
#include "game/game.h"

namespace quellon {

class Engine {
public:
    // Builds the window and runs its load step, which reads game.dat.
    explicit Engine(Platform& platform) : game_(platform) {}

    void menu(MenuCommand command);
    void typed(char32_t character);
    // A tick of drop timer 1 to 19; one that is not enabled does nothing.
    TickOutcome tick(int timer);

    const GameState& state() const { return game_.state(); }
    bool ended() const { return game_.ended(); }

private:
    // Events that arrive while another is being handled (a box is open) or
    // after the program ended are dropped.
    bool accepting() const { return !busy_ && !game_.ended(); }

    Game game_;
    bool busy_ = false;
};

}  // namespace quellon
