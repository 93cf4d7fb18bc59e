// One line of a quellon-sim script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "game/engine.h"

namespace quellon::sim {

struct Blank {};
struct Menu {
    MenuCommand command;
};
struct Type {
    std::u32string characters;
};  // `key C` and `type TEXT`
struct Tick {
    std::uint64_t count;
};
struct Land {};
struct QueueFraction {
    double fraction;
};
struct QueueAnswer {
    Answer answer;
};
struct QueueName {
    std::string text;
};
struct QueueCancel {};
struct Show {};

using Command = std::variant<Blank, Menu, Type, Tick, Land, QueueFraction, QueueAnswer, QueueName, QueueCancel, Show>;

struct Parsed {
    Command command;
    std::string error;  // set when the line is malformed
};

// `line` without its line feed.
Parsed parseLine(std::string_view line);

}  // namespace quellon::sim
