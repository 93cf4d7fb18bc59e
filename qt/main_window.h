// Form1: the one window of the game. Every event (a menu choice, a typed
// character, the wake-up of its timer) goes to the driver, which asks back
// for a repaint from the game's state, a box, the timer's next wake-up or
// the end.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string_view>

#include "driver/driver.h"

class QDialog;
class QLabel;

namespace quellon {

class BoardView;
class Sounds;
class WindowWatch;

class MainWindow final : public QMainWindow, private Shell {
    Q_OBJECT

public:
    // game.dat is read from and written to `folder`.
    MainWindow(const std::filesystem::path& folder, Sounds& sounds, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Engine& engine() const { return driver_.engine(); }
    // For tests that set up a position directly.
    Driver& driver() { return driver_; }
    // The session ends (logout, a signal to end): a record whose name box is
    // open is kept with the text typed so far, then the program ends.
    void sessionEnds();
    BoardView* board() const { return board_; }
    // For tests: the real side of the drop timers, the clock that counts
    // them and the one system timer that wakes the window for the earliest.
    const DropClock& clock() const { return driver_.clock(); }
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
    // What the driver asks of the window.
    void draw(const GameState& state) override;
    void showBox(const Box& box) override;
    void arm(std::optional<std::int64_t> wait) override;
    void playSound(std::string_view fileName) override;
    void endProgram(std::string_view notice) override;

    // Puts the window at its design position (a further copy a step down
    // from the one before), or as near to it as keeps a window of `frame`'s
    // size on the screen.
    void fitOnScreen(QSize frame);
    void buildMenus();
    void buildControls();
    void command(MenuCommand command);
    // Another X client destroyed one of the game's windows.
    void windowDestroyed(WId id);

    Sounds& sounds_;
    bool soundsLoaded_ = false;
    QPointer<QDialog> box_;  // on the screen for the engine's question
    BoardView* board_ = nullptr;
    QLabel* score_ = nullptr;   // Label2
    QLabel* best_ = nullptr;    // Label4
    QLabel* holder_ = nullptr;  // Label5
    QTimer wake_;               // set to the clock's next tick
    bool endSignalled_ = false;
    bool framed_ = false;
    std::unique_ptr<WindowWatch> watch_;
    bool destroyed_ = false;  // the window itself is gone: end as the close box
    Driver driver_;           // last: its first read happens once the window's members exist
};

}  // namespace quellon
