#include "qt/fixed_window.h"

#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <optional>

namespace quellon {
namespace {

class FixedWindow final : public QObject {
public:
    explicit FixedWindow(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        const QEvent::Type type = event->type();
        // Where the window last stood as it should, to go back there after
        // full screen or a resize, after which some managers leave it
        // elsewhere (at the screen's corner, say).
        if ((type == QEvent::Move || type == QEvent::Resize) && !returning_ && !refused() &&
            window_->size() == window_->maximumSize()) {
            normalAt_ = window_->pos();
        }
        if (type == QEvent::WindowStateChange || type == QEvent::Resize) {
            // Once the event has been handled, when the window knows its new state.
            QMetaObject::invokeMethod(this, &FixedWindow::restore, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static constexpr Qt::WindowStates kRefused = Qt::WindowFullScreen | Qt::WindowMaximized;

    bool refused() const { return (window_->windowState() & kRefused) != 0; }

    void restore() {
        if (refused()) {
            // The manager brings the normal size back on its way out of the
            // state; until it has, a size of the way is no outside resize.
            returning_ = leaving_ = true;
            window_->setWindowState(window_->windowState() & ~kRefused);
            QTimer::singleShot(kLeaving, this, [this] {
                leaving_ = false;
                restore();
            });
            return;
        }
        QWindow* shown = window_->windowHandle();
        if (shown == nullptr || !shown->isVisible()) return;
        if (shown->size() != window_->maximumSize()) {
            if (leaving_) return;
            // A manager that makes room for the new size may move the window too.
            returning_ = true;
            shown->resize(window_->maximumSize());
        } else if (returning_) {
            returning_ = leaving_ = false;
            if (normalAt_ && window_->pos() != *normalAt_) window_->move(*normalAt_);
        }
    }

    // How long the way out of full screen may take before its size counts
    // as a resize of its own.
    static constexpr std::chrono::milliseconds kLeaving{500};

    QWidget* window_;
    std::optional<QPoint> normalAt_;
    bool returning_ = false;  // to the normal place, once the size is right
    bool leaving_ = false;    // a refused state, on the manager's side
};

}  // namespace

void keepFixed(QWidget* window) { window->installEventFilter(new FixedWindow(window)); }

}  // namespace quellon
