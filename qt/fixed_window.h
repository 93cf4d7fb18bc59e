// Keeps a window of fixed size at that size: some window managers offer full
// screen to every window and obey any client's request to resize one,
// whatever its size hints say (icewm does both), so a change of state or size
// that the hints refuse is undone as soon as the window learns of it.
#pragma once

class QWidget;

namespace quellon {

// `window` has its fixed size (minimum and maximum alike) set already.
void keepFixed(QWidget* window);

}  // namespace quellon
