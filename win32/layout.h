// Where everything sits in the client area, in twips as the window was
// designed; 1440 twips are an inch, so a monitor's DPI turns them into pixels.
#pragma once

namespace quellon::win32 {

struct Twips {
    int left, top, width, height;
};

inline constexpr int kTwipsPerInch = 1440;

inline constexpr int kClientWidth = 4020;   // 268 px at 96 dpi
inline constexpr int kClientHeight = 4800;  // 320 px

// Cells are 255 twips wide at a 240 pitch: neighbours share their border.
inline constexpr int kCellPitch = 240;
inline constexpr int kCellSize = 255;
inline constexpr int kPreviewLeft = 2880;
inline constexpr int kPreviewColumns = 4;

constexpr Twips boardCell(int i) { return {kCellPitch * (i % 11), kCellPitch * (i / 11), kCellSize, kCellSize}; }
constexpr Twips previewCell(int i) {
    return {kPreviewLeft + kCellPitch * (i % kPreviewColumns), kCellPitch * (i / kPreviewColumns), kCellSize,
            kCellSize};
}

inline constexpr Twips kBestFrame{2760, 1200, 1215, 615};    // Frame1
inline constexpr Twips kHolderFrame{2760, 1920, 1215, 615};  // Frame2
inline constexpr Twips kInFrame{120, 240, 975, 255};         // Label4, Label5 within their frame
inline constexpr Twips kScore{2760, 4320, 1095, 375};        // Label2

// Where the window first shows on the screen.
inline constexpr int kWindowLeft = 3585;
inline constexpr int kWindowTop = 1770;

}  // namespace quellon::win32
