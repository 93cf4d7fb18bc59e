// The number of this copy among the game's windows open in the session: 0
// for the first, and the lowest number no running copy holds for the next.
#pragma once

#include <string>

namespace quellon::win32 {

// Takes the number for the rest of the process; Windows gives it back when
// the process ends, however it ends.
int takeWindowSlot();
// The same among the names `family` followed by a number, for the tests.
int takeWindowSlot(const std::wstring& family);

}  // namespace quellon::win32
