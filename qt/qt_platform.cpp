/*
 * Seeds the random generator once, at construction: from QUELLON_SEED when seedFromText accepts
 * it, which makes a run repeatable, otherwise from the system clock's tick count.
 */
#include "qt/qt_platform.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "game/seed.h"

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

}  // namespace quellon
