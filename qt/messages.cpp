/*
 * Filters what Qt prints through one message handler with two phases, told apart by the starting
 * flag. Between install() and started() messages collect in held, and a fatal one ends the program
 * with a single line worked out from them and from the environment. After started() they run
 * through the same handler again and go on to the one installed before it, except for warnings
 * about missing audio, which shrink to one line.
 */
#include "qt/messages.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace quellon::messages {
namespace {

QtMessageHandler previous = nullptr;
std::atomic<bool> starting{false};
std::atomic<bool> toldSilent{false};
std::mutex heldLock;
struct Held {
    QtMsgType type;
    QString text;
    // A copy of its own, because the log context carries only a bare pointer.
    QByteArray category;
};
std::vector<Held> held;

[[noreturn]] void stop(const QString& line) {
    std::fprintf(stderr, "quellon: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers, so nothing Qt has half built is torn down here.
    std::_Exit(1);
}

QString env(const char* name) { return qEnvironmentVariable(name); }

// The Wayland display that is asked for, a name or a path.
QString waylandDisplay() {
    const QString display = env("WAYLAND_DISPLAY");
    return display.isEmpty() ? QStringLiteral("wayland-0") : display;
}

constexpr QLatin1String kHowToStart("start the game from a desktop session, X11 or Wayland");

// What is missing, from what Qt said before it gave up.
QString missing() {
    std::lock_guard lock(heldLock);
    for (const Held& h : held) {
        if (!h.text.contains(QLatin1String("Could not find the Qt platform plugin"))) continue;
        // Qt names the plugin between the first pair of quotes.
        return QStringLiteral(
                   "no display: Qt's \"%1\" platform is not installed (for Wayland, Debian's "
                   "qt6-wayland); without QT_QPA_PLATFORM the game opens on X11")
            .arg(h.text.section(QLatin1Char('"'), 1, 1));
    }
    const QString platform = env("QT_QPA_PLATFORM");
    // Tested before the wayland prefix, which a list such as wayland;xcb would match too.
    if (platform.contains(QLatin1Char(';')))
        return QStringLiteral("no display: none of Qt's platforms \"%1\" opens a window; %2")
            .arg(platform, kHowToStart);
    if (platform.startsWith(QLatin1String("wayland")))
        return QStringLiteral("no display: no Wayland compositor answers at \"%1\"; %2")
            .arg(waylandDisplay(), kHowToStart);
    if (env("DISPLAY").isEmpty()) return QStringLiteral("no display: DISPLAY is not set; %1").arg(kHowToStart);
    return QStringLiteral("no display: the X display \"%1\" does not answer; %2").arg(env("DISPLAY"), kHowToStart);
}

// Qt Multimedia's words for a machine without audio, at the first sound.
bool saysNoAudio(const QString& text) {
    return text.startsWith(QLatin1String("PulseAudioService:")) || text == QLatin1String("No audio device detected");
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (starting.load()) {
        // Comes before the lock is taken: missing() locks the same mutex, which is not recursive.
        if (type == QtFatalMsg) stop(missing());
        std::lock_guard lock(heldLock);
        held.push_back({type, text, QByteArray(context.category != nullptr ? context.category : "")});
        return;
    }
    if (type == QtWarningMsg && saysNoAudio(text)) {
        // exchange hands back the old value, so only the first such warning prints.
        if (!toldSilent.exchange(true)) std::fputs("quellon: no sound device: the game plays silently\n", stderr);
        return;
    }
    if (previous != nullptr) previous(type, context, text);
}

// libwayland reports a missing display on standard error itself, before Qt
// can say anything: so the socket is looked for first.
void checkWaylandDisplay() {
    const QString platform = env("QT_QPA_PLATFORM");
    // A list such as wayland;xcb passes, as another platform in it may still open.
    if (platform != QLatin1String("wayland") && platform != QLatin1String("wayland-egl")) return;
    QString socket = waylandDisplay();
    if (!socket.startsWith(QLatin1Char('/'))) {
        const QString runtime = env("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            stop(QStringLiteral("no display: XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found; %1")
                     .arg(kHowToStart));
        // With wayland-0 and the runtime folder /run/user/1000, the socket looked for is
        // /run/user/1000/wayland-0.
        socket = runtime + QLatin1Char('/') + socket;
    }
    if (!QFileInfo::exists(socket))
        stop(QStringLiteral("no display: no Wayland compositor at %1; %2").arg(socket, kHowToStart));
}

}  // namespace

void install() {
    checkWaylandDisplay();
    // Raised before the handler goes in, so no message is passed to previous before it is
    // assigned. Call install() once: a second call would make handle its own previous, and it
    // would recurse.
    starting = true;
    previous = qInstallMessageHandler(handle);
}

void started() {
    // Lowered first, or handle would hold the replayed messages again.
    starting = false;
    std::vector<Held> said;
    {
        std::lock_guard lock(heldLock);
        said = std::move(held);
    }
    for (const Held& h : said) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
        handle(h.type, context, h.text);
    }
}

}  // namespace quellon::messages
