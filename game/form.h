// Form1 as it was designed, once for every shell: where everything sits, in
// twips (1440 to the inch, 15 to the pixel at 96 dpi), its colours, its
// captions and its menus. The shells build their windows from this; the
// page's files are checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quellon {

// The menu's commands and the close box, in the order that the shells
// number them.
enum class MenuCommand { New, Level1, Level2, Level3, Level4, Quit, About, Key, Close };

namespace form {

inline constexpr int kMenuCommands = static_cast<int>(MenuCommand::Close) + 1;

// A number from outside (a page's call, a window message) as a command.
constexpr std::optional<MenuCommand> menuCommand(int number) {
    if (number < 0 || number >= kMenuCommands) return std::nullopt;
    return static_cast<MenuCommand>(number);
}

struct Twips {
    int left, top, width, height;
};

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kTwipsPerPixel = 15;  // at 96 dpi

inline constexpr std::string_view kTitle = "Quellon";

inline constexpr int kClientWidth = 4020;   // 268 px at 96 dpi
inline constexpr int kClientHeight = 4800;  // 320 px

// Cells are 255 twips wide at a 240 pitch: neighbours share their border.
inline constexpr int kCellPitch = 240;
inline constexpr int kCellSize = 255;
inline constexpr int kBoardColumns = 11;
inline constexpr int kPreviewLeft = 2880;
inline constexpr int kPreviewColumns = 4;

constexpr Twips boardCell(int i) {
    return {kCellPitch * (i % kBoardColumns), kCellPitch * (i / kBoardColumns), kCellSize, kCellSize};
}
constexpr Twips previewCell(int i) {
    return {kPreviewLeft + kCellPitch * (i % kPreviewColumns), kCellPitch * (i / kPreviewColumns), kCellSize,
            kCellSize};
}

// A frame with its caption in its top line and one label inside.
struct Frame {
    std::string_view name;
    std::string_view caption;
    std::string_view label;
    Twips where;
};

inline constexpr Frame kBestFrame{"Frame1", "最高分", "Label4", {2760, 1200, 1215, 615}};
inline constexpr Frame kHolderFrame{"Frame2", "姓名", "Label5", {2760, 1920, 1215, 615}};
inline constexpr Twips kInFrame{120, 240, 975, 255};  // the label, within its frame
inline constexpr int kFrameCaptionLeft = 120;         // the caption, from the frame's left edge

inline constexpr std::string_view kBoardName = "Label1";
inline constexpr std::string_view kScoreName = "Label2";
inline constexpr Twips kScore{2760, 4320, 1095, 375};

// Type sizes in hundredths of a point: the labels and the frames' captions,
// and the score.
inline constexpr int kLabelPoints = 900;
inline constexpr int kScorePoints = 1425;

// Where the window first shows on the screen.
inline constexpr int kWindowLeft = 3585;
inline constexpr int kWindowTop = 1770;

// The cells' colours as 0xRRGGBB. The face is the system's button face;
// where there is no system to ask (the page), it is this default.
inline constexpr std::uint32_t kRed = 0xff0000;
inline constexpr std::uint32_t kLightGrey = 0xc0c0c0;
inline constexpr std::uint32_t kFaceDefault = 0xefefef;

enum class Shortcut { None, F2, F3 };

constexpr std::string_view shortcutName(Shortcut key) {
    return key == Shortcut::F2 ? "F2" : key == Shortcut::F3 ? "F3" : "";
}

// One entry of a menu: a command, a submenu or a separator. None is checked
// or greyed: every entry is always there to choose.
struct MenuItem {
    enum class Kind { Command, Submenu, Separator };
    Kind kind;
    std::string_view name;
    std::string_view caption;
    MenuCommand command = MenuCommand::New;  // a Command's
    Shortcut shortcut = Shortcut::None;
    std::span<const MenuItem> items = {};  // a Submenu's
};

constexpr MenuItem command(std::string_view name, std::string_view caption, MenuCommand c,
                           Shortcut key = Shortcut::None) {
    return {MenuItem::Kind::Command, name, caption, c, key};
}
constexpr MenuItem submenu(std::string_view name, std::string_view caption, std::span<const MenuItem> items) {
    return {MenuItem::Kind::Submenu, name, caption, MenuCommand::New, Shortcut::None, items};
}
constexpr MenuItem separator(std::string_view name) { return {MenuItem::Kind::Separator, name, ""}; }

inline constexpr MenuItem kSpeedMenu[] = {
    command("mnule1", "level1", MenuCommand::Level1),
    command("mnule2", "level2", MenuCommand::Level2),
    command("mnule3", "level3", MenuCommand::Level3),
    command("mnule4", "level4", MenuCommand::Level4),
};
inline constexpr MenuItem kGameMenu[] = {
    command("conNew", "New", MenuCommand::New, Shortcut::F2),
    submenu("mnuspeed", "Speed", kSpeedMenu),
    separator("conLine"),
    command("conQuit", "Quit", MenuCommand::Quit, Shortcut::F3),
};
inline constexpr MenuItem kHelpMenu[] = {
    command("cnoAbout", "About", MenuCommand::About),
    command("mnuKey", "Key", MenuCommand::Key),
};
// The menu bar: each of its entries is a submenu.
inline constexpr MenuItem kMenuBar[] = {
    submenu("conGame", "Game", kGameMenu),
    submenu("conHelp", "Help", kHelpMenu),
};

}  // namespace form
}  // namespace quellon
