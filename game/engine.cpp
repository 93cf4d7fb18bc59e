#include "game/engine.h"

#include "game/keys.h"

namespace quellon {
namespace {

class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

}  // namespace

void Engine::menu(MenuCommand command) {
    if (!accepting()) return;
    Busy busy(busy_);
    switch (command) {
        case MenuCommand::New: game_.newGame(); break;
        case MenuCommand::Level1: game_.setSpeed(kLevelSpeeds[0]); break;
        case MenuCommand::Level2: game_.setSpeed(kLevelSpeeds[1]); break;
        case MenuCommand::Level3: game_.setSpeed(kLevelSpeeds[2]); break;
        case MenuCommand::Level4: game_.setSpeed(kLevelSpeeds[3]); break;
        case MenuCommand::About: game_.about(); break;
        case MenuCommand::Key: game_.keyHelp(); break;
        case MenuCommand::Quit:
        case MenuCommand::Close: game_.endProgram(); break;
    }
}

void Engine::typed(char32_t character) {
    if (!accepting()) return;
    Busy busy(busy_);
    keyPress(game_, character);
}

TickOutcome Engine::tick(int timer) {
    if (!accepting() || timer < 1 || timer > kDropTimers || !game_.state().timer(timer).enabled()) {
        return TickOutcome::Idle;
    }
    Busy busy(busy_);
    return game_.dropStep(timer);
}

}  // namespace quellon
