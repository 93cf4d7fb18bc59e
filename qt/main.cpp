// quellon: the game in its window.
#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "game/program_options.h"
#include "qt/main_window.h"
#include "qt/messages.h"
#include "qt/sounds.h"
#include "driver/trace.h"

namespace {

// A signal to end (SIGTERM, which a logout sends, SIGHUP, or SIGINT from the
// terminal's Ctrl+C) is written to a socket that the window's own thread
// reads, where the game can end safely.
int endSignals[2] = {-1, -1};

void endSignalled(int) {
    const int saved = errno;  // the code that the signal interrupted may be about to read it
    const char c = 1;
    if (::write(endSignals[1], &c, 1) < 0) errno = saved;
}

void catchEndSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endSignals) != 0) return;
    struct sigaction action = {};
    action.sa_handler = endSignalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version, answered before Qt starts, so without a display.
    if (const std::optional<int> status = quellon::answerProgramOption(argc, argv, QUELLON_VERSION)) return *status;
    // Under a file size limit a write then fails with EFBIG, which the save
    // reports and the audio survives, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    quellon::trace::event("main");
    quellon::messages::install();
    QApplication app(argc, argv);
    quellon::messages::started();
    QApplication::setApplicationName(QStringLiteral("Quellon"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quellon.quellon"));

    // The sounds live in the program's folder, and so does game.dat unless
    // that folder is read-only (see highscore/places.h).
    const QString folder = QCoreApplication::applicationDirPath();
    quellon::Sounds sounds(folder);
    quellon::MainWindow window(std::filesystem::path(folder.toStdString()), sounds);
    QObject::connect(&window, &quellon::MainWindow::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The end of the session, by a signal or by the desktop's session manager
    // at logout, keeps a record whose name is being typed.
    catchEndSignals();
    std::unique_ptr<QSocketNotifier> ended;
    if (endSignals[0] >= 0) {
        ended = std::make_unique<QSocketNotifier>(endSignals[0], QSocketNotifier::Read);
        QObject::connect(ended.get(), &QSocketNotifier::activated, &window, [&window] {
            char drained[16];
            while (::read(endSignals[0], drained, sizeof drained) > 0) {}
            window.sessionEnds();
        });
    }
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.sessionEnds(); });
    window.show();
    const int status = QApplication::exec();
    // Qt 6.4's Wayland client can hang for ever tearing its display down (its
    // event thread stays blocked reading). Nothing is left to save once the
    // loop has ended, so on Wayland the process ends at once, without that
    // teardown; a sanitizer build then checks no leaks there, as it would
    // count everything left standing.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
