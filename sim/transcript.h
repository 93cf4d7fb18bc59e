// How quellon-sim prints texts and the state dump.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "game/state.h"

namespace quellon::sim {

// A text in double quotes with C escapes; bytes of 0x20 and above (UTF-8
// included) are printed as they are.
std::string quote(std::string_view text);
// The same escapes without the quotes, for a script's text in a message.
std::string escaped(std::string_view text);

// The block printed by the `show` command.
void dump(std::ostream& out, const GameState& s);

}  // namespace quellon::sim
