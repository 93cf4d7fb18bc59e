// What a window writes to its trace for an event, the same under every
// system, so that the tests and benchmarks that read the trace read every
// window alike.
#pragma once

#include <cctype>
#include <charconv>
#include <cstdint>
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

// Built without printf, which would double the page's engine.

// "tick 3 moved": a tick's timer and what its step did.
inline std::string tickTrace(int timer, TickOutcome outcome) {
    return "tick " + std::to_string(timer) +
           (outcome == TickOutcome::Locked  ? " locked"
            : outcome == TickOutcome::Moved ? " moved"
                                            : " idle");
}

// "key U+0034": a typed character's code point, at least four hex digits.
inline std::string keyTrace(char32_t character) {
    char digits[8];
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(character), 16).ptr;
    std::string hex(digits, end);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
    return "key U+" + hex;
}

}  // namespace quellon
