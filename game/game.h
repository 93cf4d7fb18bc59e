// The game's procedures on its state: building the window, spawning, the drop
// step with lock, row clearing and game over, and the menu commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/platform.h"
#include "game/state.h"

namespace quellon {

enum class TickOutcome { Idle, Moved, Locked };

class Game {
public:
    // Builds the window and runs its load step.
    explicit Game(Platform& platform);

    GameState& state() { return s_; }
    const GameState& state() const { return s_; }
    Platform& platform() { return platform_; }
    bool ended() const { return ended_; }

    // Menu commands.
    void newGame();
    void setSpeed(std::int16_t milliseconds);
    void about();
    void keyHelp();
    void endProgram();

    // The tick of drop timer `orientation`.
    TickOutcome dropStep(int orientation);

    // Closes the window and shows it again: controls rebuilt, load step rerun;
    // the other window variables keep their values.
    void restartWindow();

private:
    void buildWindow();
    void loadStep();
    void spawn(Shape shape);
    void recover();
    void vanish();
    void dead();
    void gameOver();

    GameState s_;
    Platform& platform_;
    bool ended_ = false;
};

// The numeric reading of a caption; the game only ever writes whole numbers.
std::int64_t captionValue(std::string_view caption);

// The enabled drop timer with the lowest number, if any.
std::optional<int> enabledTimer(const GameState& s);
int enabledTimerCount(const GameState& s);

inline constexpr std::string_view kAboutTitle = "信息";
inline constexpr std::string_view kAboutText =
    "Quellon.ver 1.0\r\n"
    "\r\n"
    "Seven kinds of piece fall; every full row vanishes for 10 points.\r\n"
    "Beat the best score to leave your name.";
inline constexpr std::string_view kKeyTitle = "帮助";
inline constexpr std::string_view kKeyText =
    "小键盘4----左\r\n"
    "小键盘5----右\r\n"
    "小键盘6----变换\r\n"
    "小键盘1----快速下移\r\n"
    "小键盘“+”----暂停\r\n"
    "小键盘“-”----重玩";
inline constexpr std::string_view kPauseTitle = "提示";
inline constexpr std::string_view kPauseText = "  暂停....";
inline constexpr std::string_view kLoseTitle = "Question";
inline constexpr std::string_view kLoseText = "    lose!   Once more?";
inline constexpr std::string_view kNamePrompt = "输入你的名字：";
inline constexpr std::string_view kClearSound = "fire.wav";
inline constexpr std::string_view kRecordSound = "applause.wav";

}  // namespace quellon
