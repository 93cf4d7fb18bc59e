// The game's procedures on its state: building the window, spawning, the drop
// step with lock, row clearing and game over, and the menu commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/platform.h"
#include "game/procedure.h"
#include "game/state.h"

namespace quellon {

enum class TickOutcome { Idle, Moved, Locked };

// What the procedure under way waits for before it can go on.
enum class Asked { Nothing, MessageBox, InputBox, Load, Save };

struct Question {
    Asked kind = Asked::Nothing;
    MessageBox box{};         // MessageBox: its title, text, buttons and icon
    std::string_view prompt;  // InputBox
    HighScore record;         // Save: the line to write
};

class Game {
public:
    // Builds the window; its load step is the first procedure to run.
    explicit Game(Platform& platform);
    // A copy of a game between events: no procedure is under way.
    Game(const Game& other);
    Game& operator=(const Game&) = delete;

    GameState& state() { return s_; }
    const GameState& state() const { return s_; }
    Platform& platform() { return platform_; }
    bool ended() const { return ended_; }

    // Menu commands.
    Procedure newGame();
    void setSpeed(std::int16_t milliseconds);
    Procedure about();
    Procedure keyHelp();
    void endProgram();

    // The tick of drop timer `orientation`: the piece moves down one row and
    // true comes back, or it cannot, and nothing has changed yet: then lock()
    // is the rest of the step. Most locks end there and give back no
    // procedure; one that leaves a red cell in row 0 gives back the rest of
    // the step, from the game over on, still to start.
    bool fall(int orientation);
    Procedure lock(int orientation);

    // Closes the window and shows it again: controls rebuilt, load step rerun;
    // the other window variables keep their values.
    Procedure restartWindow();
    Procedure loadStep();
    // The load step's reading of game.dat and its display alone: for a file
    // that changed while no game is under way. Nothing else changes.
    Procedure showRecord();

    // The question a procedure waits on, and the answers that let it go on.
    const Question& question() const { return question_; }
    bool answer(Answer answer);
    bool answerText(std::optional<std::string> text);
    bool loaded(HighScore record);
    bool saved(SaveOutcome outcome);
    // The procedure that waited was dropped: nothing is asked any more.
    void forgetQuestion() {
        question_ = {};
        waiting_ = {};
    }

    // The awaitable questions of the procedures.
    struct Ask {
        Game& game;
        bool await_ready() const noexcept { return false; }
        void await_suspend(coro::coroutine_handle<> waiting) noexcept { game.waiting_ = waiting; }
    };
    struct AskBox : Ask {
        Answer await_resume() const noexcept { return game.reply_.answer; }
    };
    struct AskText : Ask {
        std::optional<std::string> await_resume() const { return std::move(game.reply_.text); }
    };
    struct AskLoad : Ask {
        HighScore await_resume() const { return std::move(game.reply_.record); }
    };
    struct AskSave : Ask {
        SaveOutcome await_resume() const noexcept { return game.reply_.outcome; }
    };

    // What a procedure awaits: `co_await game.messageBox(...)` asks and
    // gives the answer once it has come.
    AskBox messageBox(const MessageBox& box);
    AskText inputBox(std::string_view prompt);
    AskLoad load();
    AskSave save(const HighScore& record);

private:
    // Hands the answer to the procedure that waits and lets it go on.
    bool resume(Asked expected);

    void buildWindow();
    void show(HighScore record);
    void spawn(Shape shape);
    void recover();
    void vanish();
    void spawnNext();
    Procedure topReached();
    Procedure newGameAfterRestart();
    Procedure dead();
    Procedure gameOver();

    GameState s_;
    Platform& platform_;
    bool ended_ = false;

    Question question_;
    coro::coroutine_handle<> waiting_;
    struct Reply {
        Answer answer = Answer::Ok;
        std::optional<std::string> text;
        HighScore record;
        SaveOutcome outcome = SaveOutcome::Written;
    } reply_;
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
