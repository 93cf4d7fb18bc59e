// The platform of the desktop game: the sounds and a clock-seeded generator
// (QUELLON_SEED fixes it).
#pragma once

#include <random>

#include "game/platform.h"
#include "qt/sounds.h"

namespace quellon {

class QtPlatform final : public Platform {
public:
    explicit QtPlatform(Sounds& sounds);

    void playSound(std::string_view fileName) override { sounds_.play(fileName); }
    double randomFraction() override { return fractionFrom(generator_()); }
    // The window repaints from the rebuilt state at the end of the event, and
    // stops its timers and closes once the engine has ended.
    void windowRebuilt() override {}
    void endProgram() override {}

private:
    Sounds& sounds_;
    std::mt19937_64 generator_;
};

}  // namespace quellon
