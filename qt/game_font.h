// The game's own Song face, cut from the system's at build time and built
// into the program: the fixed texts look the same on every machine, also on
// one without a CJK face, and show crisp from the face's bitmap strikes.
#pragma once

#include <QFont>
#include <QString>

class QScreen;

namespace quellon {

// The face's family, once it is loaded; empty when it could not be (then
// the system's Song faces stand in, and one line says so).
QString gameFontFamily();

// The game's face at `points`, the system's Song faces after it for any other
// character (of a name, say), for text shown on `screen` (by default the
// primary one).
QFont songFont(qreal points, const QScreen* screen = nullptr);

}  // namespace quellon
