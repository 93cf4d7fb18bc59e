// A timestamp log for measuring a shell from outside: when QUELLON_TRACE
// names a file, events are appended to it as "<steady-clock ns> <event>".
// Costs one branch when the variable is unset.
#pragma once

#include <string_view>

namespace quellon::trace {

bool enabled();
void event(std::string_view what);

}  // namespace quellon::trace
