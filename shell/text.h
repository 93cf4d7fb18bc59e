// Text encodings, by glibc's iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellon::text {

// Strict UTF-8: overlong forms, surrogates and anything above U+10FFFF are
// refused.
bool isValidUtf8(std::string_view bytes);
std::optional<std::u32string> decodeUtf8(std::string_view bytes);

// GB18030 (a superset of GBK) to UTF-8; a byte sequence that is not valid
// GB18030 becomes U+FFFD.
std::string gb18030ToUtf8(std::string_view bytes);

}  // namespace quellon::text
