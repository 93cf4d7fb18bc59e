// The number of this copy among the game's windows open on the same display:
// 0 for the first, and the lowest number no running copy holds for the next.
#pragma once

namespace quellon {

// Takes the number for the rest of the process; the display gives it back
// when the process ends, however it ends. 0 where the platform does not
// place windows (Wayland, offscreen) or cannot tell.
int takeWindowSlot();

}  // namespace quellon
