// Where everything sits in the window's client area, in pixels at 96 dpi
// (15 twips to the pixel). Qt scales these on denser screens.
#pragma once

namespace quellon::layout {

struct Rect {
    int x, y, width, height;
};

constexpr int pixels(int twips) { return twips / 15; }

inline constexpr int kClientWidth = pixels(4020);   // 268
inline constexpr int kClientHeight = pixels(4800);  // 320

// Cells are 17 px wide at a 16 px pitch: neighbours share their border line.
inline constexpr int kCellPitch = pixels(240);
inline constexpr int kCellSize = pixels(255);

inline constexpr int kPreviewLeft = pixels(2880);  // 192
inline constexpr int kPreviewColumns = 4;

constexpr Rect boardCell(int i) { return {kCellPitch * (i % 11), kCellPitch * (i / 11), kCellSize, kCellSize}; }
constexpr Rect previewCell(int i) {
    return {kPreviewLeft + kCellPitch * (i % kPreviewColumns), kCellPitch * (i / kPreviewColumns), kCellSize,
            kCellSize};
}

inline constexpr Rect kBestFrame{pixels(2760), pixels(1200), pixels(1215), pixels(615)};    // Frame1
inline constexpr Rect kHolderFrame{pixels(2760), pixels(1920), pixels(1215), pixels(615)};  // Frame2
inline constexpr Rect kInFrame{pixels(120), pixels(240), pixels(975), pixels(255)};         // Label4, Label5
inline constexpr Rect kScore{pixels(2760), pixels(4320), pixels(1095), pixels(375)};        // Label2

// Where the window first shows on the screen.
inline constexpr int kWindowLeft = pixels(3585);
inline constexpr int kWindowTop = pixels(1770);

}  // namespace quellon::layout
