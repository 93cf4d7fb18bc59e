// The number of this copy among the game's windows open in the session: 0
// for the first, and the lowest number no running copy holds for the next.
#pragma once

namespace quellon::win32 {

// Takes the number for the rest of the process; Windows gives it back when
// the process ends, however it ends.
int takeWindowSlot();

}  // namespace quellon::win32
