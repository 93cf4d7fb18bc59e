// Where everything sits in the window's client area, in pixels at 96 dpi:
// the form's twips, 15 to the pixel. Qt scales these on denser screens.
#pragma once

#include "game/form.h"

namespace quellon::layout {

struct Rect {
    int x, y, width, height;
};

constexpr int pixels(int twips) { return twips / form::kTwipsPerPixel; }
constexpr Rect pixels(const form::Twips& t) {
    return {pixels(t.left), pixels(t.top), pixels(t.width), pixels(t.height)};
}

// Cells are 17 px wide at a 16 px pitch: neighbours share their border line.
constexpr Rect boardCell(int i) { return pixels(form::boardCell(i)); }
constexpr Rect previewCell(int i) { return pixels(form::previewCell(i)); }

}  // namespace quellon::layout
