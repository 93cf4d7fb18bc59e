/*
 * Checks where cascaded() puts each copy of a window: in steps from the design position, then from
 * the work area's corner, then round again. A table fixes exact places on several areas, and a
 * second test compares copies on one large screen pairwise.
 */
#include "game/cascade.h"

#include <gtest/gtest.h>

namespace quellon {
namespace {

struct Case {
    const char* what;
    // Left, top, width and height, the last two being sizes, not edges: {0, 30, 1024, 738} ends at
    // 768.
    ScreenArea area;
    // Counts from 0; on 1024 x 768, copy 31 lands where copy 1 did, not on copy 0's place.
    int copy;
    ScreenPoint want;
};

// The window of 268 x 339 at the design position 239,118, steps of 24.
constexpr Case kCases[] = {
    {"the first copy keeps the design position", {0, 0, 1024, 768}, 0, {239, 118}},
    {"the second a step down and right", {0, 0, 1024, 768}, 1, {263, 142}},
    {"the third two steps", {0, 0, 1024, 768}, 2, {287, 166}},
    // 118 + 339 + 12 * 24 = 745 fits in 768; 13 steps do not.
    {"the last step that keeps the window on the screen", {0, 0, 1024, 768}, 12, {527, 406}},
    {"then from the screen's corner", {0, 0, 1024, 768}, 13, {0, 0}},
    {"a step from the corner", {0, 0, 1024, 768}, 14, {24, 24}},
    // 18 places from the corner (0 to 17 steps: 17 * 24 + 339 = 747), then round again.
    {"the corner's last step", {0, 0, 1024, 768}, 12 + 18, {408, 408}},
    {"round again after it", {0, 0, 1024, 768}, 12 + 18 + 1, {263, 142}},
    {"a work area that starts below a panel", {0, 30, 1024, 738}, 13, {0, 30}},
    {"no step below fits: the corner at once", {0, 0, 640, 480}, 1, {0, 0}},
    {"and a step from it", {0, 0, 640, 480}, 2, {24, 24}},
    {"a screen the window does not fit: the design position", {0, 0, 200, 200}, 3, {239, 118}},
};

TEST(CascadeTest, CopiesOpenAStepApartAndStayOnTheScreen) {
    for (const Case& c : kCases) {
        const ScreenPoint at = cascaded({239, 118}, 268, 339, c.area, 24, c.copy);
        EXPECT_EQ(at, c.want) << c.what << ": got " << at.x << "," << at.y;
        // Leaves out the 200 x 200 area, where the expected place, 239,118, lies outside the area
        // itself.
        if (c.area.width >= 268 && c.area.height >= 339) {
            EXPECT_GE(at.x, c.area.left) << c.what;
            EXPECT_GE(at.y, c.area.top) << c.what;
            EXPECT_LE(at.x + 268, c.area.left + c.area.width) << c.what;
            EXPECT_LE(at.y + 339, c.area.top + c.area.height) << c.what;
        }
    }
}

TEST(CascadeTest, EveryCopyOfACycleHasAPlaceOfItsOwn) {
    // Until the cascade comes round, no two copies share a place.
    const ScreenArea screen{0, 0, 1920, 1080};
    // 118 + 339 + 25 * 24 = 1057 fits in 1080 and another step does not, so 30 copies take in both
    // runs: 0 to 25 from the design position, 26 to 29 from the corner.
    for (int a = 0; a < 30; ++a) {
        for (int b = a + 1; b < 30; ++b) {
            EXPECT_NE(cascaded({239, 118}, 268, 339, screen, 24, a), cascaded({239, 118}, 268, 339, screen, 24, b))
                << a << " and " << b;
        }
    }
}

}  // namespace
}  // namespace quellon
