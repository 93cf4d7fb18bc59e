#include "qt/qt_platform.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "game/seed.h"
#include "qt/sounds.h"

namespace quellon {
namespace {

std::uint64_t seed() {
    const char* fixed = std::getenv("QUELLON_SEED");
    if (fixed != nullptr) {
        if (const auto s = seedFromText(fixed)) return *s;
        std::cerr << "quellon: QUELLON_SEED is not a whole number; seeding from the clock\n";
    }
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

QtPlatform::QtPlatform(Sounds& sounds) : sounds_(sounds), generator_(seed()) {}

void QtPlatform::playSound(std::string_view fileName) { sounds_.play(fileName); }

double QtPlatform::randomFraction() { return fractionFrom(generator_()); }

// The window repaints from the rebuilt state at the end of the event.
void QtPlatform::windowRebuilt() {}

// The window stops its timers and closes once the engine has ended.
void QtPlatform::endProgram() {}

}  // namespace quellon
