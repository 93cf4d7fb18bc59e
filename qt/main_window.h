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

#include "game/clock.h"
#include "game/engine.h"
#include "highscore/places.h"
#include "qt/qt_platform.h"

class QDialog;
class QLabel;

namespace quellon {

class BoardView;
class Sounds;
class WindowWatch;

class MainWindow final : public QMainWindow {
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
    // The real side of drop timer n: the clock's count for it and the one
    // system timer that wakes the window for the earliest of them.
    class RealTimer {
    public:
        RealTimer(const DropClock& clock, const QTimer& wake, int n) : clock_(clock), wake_(wake), n_(n) {}
        bool isActive() const { return clock_.runs(n_) && wake_.isActive(); }
        int interval() const { return static_cast<int>(clock_.period(n_) / 1000); }
        Qt::TimerType timerType() const { return wake_.timerType(); }

    private:
        const DropClock& clock_;
        const QTimer& wake_;
        int n_;
    };
    RealTimer realTimer(int n) const { return {clock_, wake_, n}; }

signals:
    // Quit, the close box or No after a lost game: the program ends.
    void programEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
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
    void mirrorTimers();
    void armTimer();
    void showState();
    // Another X client destroyed one of the game's windows.
    void windowDestroyed(WId id);

    Sounds& sounds_;
    bool soundsLoaded_ = false;
    QtPlatform platform_;
    gamefile::GameDat gameDat_;
    Engine engine_;
    QPointer<QDialog> box_;  // on the screen for the engine's question
    BoardView* board_ = nullptr;
    QLabel* score_ = nullptr;   // Label2
    QLabel* best_ = nullptr;    // Label4
    QLabel* holder_ = nullptr;  // Label5
    DropClock clock_;
    QTimer wake_;  // set to the clock's next tick
    bool endSignalled_ = false;
    bool framed_ = false;
    std::unique_ptr<WindowWatch> watch_;
    bool destroyed_ = false;  // the window itself is gone: end as the close box
};

}  // namespace quellon
