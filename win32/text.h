// UTF-8, as the engine keeps its texts, to and from Windows' UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace quellon::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace quellon::win32
