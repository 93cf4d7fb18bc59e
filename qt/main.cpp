// quellon: the game in its window.
#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "qt/main_window.h"
#include "qt/messages.h"
#include "qt/sounds.h"
#include "qt/trace.h"

int main(int argc, char** argv) {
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
