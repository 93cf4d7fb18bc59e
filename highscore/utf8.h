// Strict UTF-8, in plain C++ so that it is the same on every platform and
// needs nothing that can run out (no converter to open, no locale).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellon::utf8 {

// Overlong forms, surrogates and anything above U+10FFFF are refused.
bool isValid(std::string_view bytes);
std::optional<std::u32string> decode(std::string_view bytes);

}  // namespace quellon::utf8
