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

// isValid over bytes that come a piece at a time (a file read in chunks), in
// constant memory: a character may be split between two pieces.
class Validator {
public:
    void feed(std::string_view piece);
    // Whether every byte fed so far, taken as a whole, is valid.
    bool valid() const { return valid_ && pendingSize_ == 0; }

private:
    bool valid_ = true;
    char pending_[4] = {};  // the start of a character that the last piece cut
    std::size_t pendingSize_ = 0;
};

}  // namespace quellon::utf8
