// What a window writes to its trace for an event, the same under every
// system, so that the tests and benchmarks that read the trace read every
// window alike.
#pragma once

#include <cstdio>
#include <iterator>
#include <string>

#include "game/form.h"
#include "game/game.h"

namespace quellon {

// "menu new", "menu level3", ...
inline std::string menuTrace(MenuCommand command) {
    static constexpr const char* kNames[] = {"new",  "level1", "level2", "level3", "level4",
                                             "quit", "about",  "key",    "close"};
    static_assert(std::size(kNames) == form::kMenuCommands);
    return std::string("menu ") + kNames[static_cast<int>(command)];
}

// "tick 3 moved": a tick's timer and what its step did.
inline std::string tickTrace(int timer, TickOutcome outcome) {
    char line[32];
    std::snprintf(line, sizeof line, "tick %d %s", timer,
                  outcome == TickOutcome::Locked  ? "locked"
                  : outcome == TickOutcome::Moved ? "moved"
                                                  : "idle");
    return line;
}

// "key U+0034": a typed character's code point, at least four hex digits.
inline std::string keyTrace(char32_t character) {
    char line[24];
    std::snprintf(line, sizeof line, "key U+%04X", static_cast<unsigned>(character));
    return line;
}

}  // namespace quellon
