// The platform of the desktop game: the sounds and a clock-seeded generator
// (QUELLON_SEED fixes it).
#pragma once

#include <random>

#include "game/platform.h"

namespace quellon {

class Sounds;

class QtPlatform final : public Platform {
public:
    explicit QtPlatform(Sounds& sounds);

    void playSound(std::string_view fileName) override;
    double randomFraction() override;
    void windowRebuilt() override;
    void endProgram() override;

private:
    Sounds& sounds_;
    std::mt19937_64 generator_;
};

}  // namespace quellon
