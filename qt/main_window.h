// Form1: the one window of the game. Every event (a menu choice, a typed
// character, a tick of a drop timer) goes to the engine; afterwards the
// window answers what the engine asks, mirrors its timers and repaints from
// its state.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "game/answering.h"
#include "game/clock.h"
#include "game/engine.h"
#include "highscore/places.h"

class QDialog;
class QLabel;

namespace quellon {

class BoardView;
class Sounds;
class WindowWatch;

class MainWindow final : public QMainWindow, private Platform {
    Q_OBJECT

public:
    // game.dat is read from and written to `folder`.
    MainWindow(const std::filesystem::path& folder, Sounds& sounds, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Engine& engine() const { return engine_; }
    // For tests that set up a position directly.
    Engine& engine() { return engine_; }
    // The session ends (logout, a signal to end): a record whose name box is
    // open is kept with the text typed so far, then the program ends.
    void sessionEnds();
    BoardView* board() const { return board_; }
    // For tests: the real side of the drop timers, the clock that counts
    // them and the one system timer that wakes the window for the earliest.
    const DropClock& clock() const { return clock_; }
    const QTimer& wakeTimer() const { return wake_; }

signals:
    // Quit, the close box or No after a lost game: the program ends.
    void programEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The engine's platform: the sounds and a generator seeded once per run.
    // The window repaints from a rebuilt state at the end of the event, and
    // stops its timers and closes once the engine has ended.
    void playSound(std::string_view fileName) override;
    double randomFraction() override { return fractionFrom(generator_()); }
    void windowRebuilt() override {}
    void endProgram() override {}

    // Puts the window at its design position, or as near to it as keeps a
    // window of `frame`'s size on the screen.
    void fitOnScreen(QSize frame);
    void buildMenus();
    void buildControls();
    void command(MenuCommand command);
    void fireTimers();
    // Answers what the engine asks: game.dat at once, a box once it closes.
    void ask();
    void sync();
    void armTimer();
    void showState();
    // Another X client destroyed one of the game's windows.
    void windowDestroyed(WId id);

    Sounds& sounds_;
    bool soundsLoaded_ = false;
    std::mt19937_64 generator_;
    FileAnswers<gamefile::GameDat> gameDat_;
    Engine engine_;
    QPointer<QDialog> box_;  // on the screen for the engine's question
    BoardView* board_ = nullptr;
    QLabel* score_ = nullptr;   // Label2
    QLabel* best_ = nullptr;    // Label4
    QLabel* holder_ = nullptr;  // Label5
    DropClock clock_;
    QTimer wake_;  // set to the clock's next tick
    bool endSignalled_ = false;
    bool sessionEnding_ = false;  // no box then: the program must end
    bool framed_ = false;
    std::unique_ptr<WindowWatch> watch_;
    bool destroyed_ = false;  // the window itself is gone: end as the close box
};

}  // namespace quellon
