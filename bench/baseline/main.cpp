// quellon-baseline: a fixed-size window with the game's menus and an empty
// board, and nothing else. bench/window measures the game against it, so
// anything added here hides the same amount of cost in the game.
#include <QApplication>
#include <QColor>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The trace that bench/window reads: with QUELLON_TRACE naming a file, each
// event appends "<ns> <event>", ns on the steady clock (CLOCK_MONOTONIC, the
// clock the launcher stamps before exec). Unset, an event costs one compare.
int traceFd = -1;

void openTrace() {
    const char* path = std::getenv("QUELLON_TRACE");
    if (path == nullptr || *path == '\0') return;
    traceFd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (traceFd < 0) std::fprintf(stderr, "quellon-baseline: no trace: %s: %s\n", path, std::strerror(errno));
}

void trace(std::chrono::steady_clock::time_point at, std::string_view event) {
    char line[96];
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    char* end = std::to_chars(line, line + 32, ns).ptr;
    *end++ = ' ';
    end = std::copy(event.begin(), event.end(), end);
    *end++ = '\n';
    // One write per line: with O_APPEND a reader never sees half a line, and
    // nothing waits in a buffer when the program is killed.
    if (::write(traceFd, line, static_cast<std::size_t>(end - line)) < 0) traceFd = -1;
}

constexpr int kColumns = 11;
constexpr int kRows = 20;
constexpr int kPitch = 16;
constexpr int kCell = 17;  // one pixel wider than the pitch: neighbours share their border

// The board, painted as the game's empty board looks. The last row's bottom
// border falls one pixel below the client area, as it does in the game.
class Board : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            painter.setPen(Qt::black);
            painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column)
                    // A 1-px pen strokes one pixel beyond the rectangle's size.
                    painter.drawRect(column * kPitch, row * kPitch, kCell - 1, kCell - 1);
        }  // the painter ends here, so "painted" comes after its work
        if (traceFd >= 0) trace(std::chrono::steady_clock::now(), "painted");
    }
};

// Stamps "exposed" when the window first shows on the screen, as the game does.
class ExposeTracer final : public QObject {
public:
    explicit ExposeTracer(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == window_->windowHandle() &&
            window_->windowHandle()->isExposed()) {
            trace(std::chrono::steady_clock::now(), "exposed");
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const auto start = std::chrono::steady_clock::now();
    openTrace();
    if (traceFd >= 0) trace(start, "main");

    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Baseline");

    // The game's menus, so that building and laying them out is part of the floor.
    QMenu* game = window.menuBar()->addMenu("Game");
    game->addAction("New", QKeySequence(Qt::Key_F2));
    QMenu* speed = game->addMenu("Speed");
    for (const char* level : {"level1", "level2", "level3", "level4"}) speed->addAction(level);
    game->addSeparator();
    QAction* quit = game->addAction("Quit", QKeySequence(Qt::Key_F3));
    QObject::connect(quit, &QAction::triggered, &app, &QCoreApplication::quit);
    QMenu* help = window.menuBar()->addMenu("Help");
    help->addAction("About");
    help->addAction("Key");

    auto* board = new Board;
    board->setFixedSize(268, 320);
    window.setCentralWidget(board);
    // Fixed to the board plus the menu bar: the user cannot resize the window.
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (traceFd >= 0) app.installEventFilter(new ExposeTracer(&window));
    window.show();
    return app.exec();
}
