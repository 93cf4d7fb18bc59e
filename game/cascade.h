// Where a further copy of the window opens, so that it does not hide the
// copies already open: the shells number their copies (the first is 0) and
// place each one a step down and to the right of the one before.
#pragma once

namespace quellon {

// The step between two copies, in twips: about a title bar.
inline constexpr int kCascadeStepTwips = 360;

struct ScreenPoint {
    int x, y;
    friend constexpr bool operator==(ScreenPoint, ScreenPoint) = default;
};

struct ScreenArea {
    int left, top, width, height;
};

// The top left corner of copy `copy`'s window of `width` x `height`, whose
// first copy sits at `design`. The copies go down the screen from there while
// the whole window stays inside `area`; then they start again at the area's
// top left corner, and round again. Copy 0, and a window too large for any
// step, keeps the design position (the shell keeps it on the screen).
constexpr ScreenPoint cascaded(ScreenPoint design, int width, int height, ScreenArea area, int step, int copy) {
    if (copy <= 0 || step <= 0) return design;
    const auto fits = [&](ScreenPoint p) {
        return p.x >= area.left && p.y >= area.top && p.x + width <= area.left + area.width &&
               p.y + height <= area.top + area.height;
    };
    const auto steps = [&](ScreenPoint from) {
        int n = 0;
        while (fits({from.x + n * step, from.y + n * step})) ++n;
        return n;
    };
    // After the design position, and from the area's corner.
    const int below = steps({design.x + step, design.y + step});
    const int fromCorner = steps({area.left, area.top});
    if (below + fromCorner == 0) return design;
    const int k = (copy - 1) % (below + fromCorner);
    if (k < below) return {design.x + (k + 1) * step, design.y + (k + 1) * step};
    return {area.left + (k - below) * step, area.top + (k - below) * step};
}

}  // namespace quellon
