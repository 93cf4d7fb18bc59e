// What the program prints of Qt's own messages. A player sees one line of
// ours where Qt would print a screenful: when there is no display to open
// the window on, and when there is no sound device.
#pragma once

namespace quellon::messages {

// Before the QApplication: from here until started(), what Qt says is held
// back; should Qt give up on the display, one line says what is missing and
// the program ends with status 1. Also ends the program so, before Qt is
// asked at all, when the Wayland display that is asked for is not there.
void install();
// The display is open: what Qt held back is passed on.
void started();

}  // namespace quellon::messages
