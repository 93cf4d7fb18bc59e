#include "qt/main_window.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "assets/quellon.xpm"
#include "driver/trace.h"
#include "game/cascade.h"
#include "game/form.h"
#include "highscore/format.h"
#include "qt/board_view.h"
#include "qt/boxes.h"
#include "qt/caption_frame.h"
#include "qt/fixed_window.h"
#include "qt/game_font.h"
#include "qt/layout.h"
#include "qt/qt_text.h"
#include "qt/sounds.h"
#include "qt/window_slot.h"

namespace quellon {
namespace {

QRect inPixels(const form::Twips& where) {
    const layout::Rect r = layout::pixels(where);
    return {r.x, r.y, r.width, r.height};
}

QLabel* label(QWidget* parent, std::string_view name, const form::Twips& where) {
    auto* l = new QLabel(parent);
    l->setObjectName(fromUtf8(name));
    l->setGeometry(inPixels(where));
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);  // a name is never markup
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

// Stamps "exposed" in the trace when the window first shows on the screen:
// its first paint counts only from then.
class ExposeTracer final : public QObject {
public:
    explicit ExposeTracer(QWidget* window) : QObject(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QWindow* shown = static_cast<QWidget*>(parent())->windowHandle();
        if (event->type() == QEvent::Expose && watched == shown && shown->isExposed()) {
            trace::event("exposed");
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

// `at` as near as it can stay to where it is, with the whole of `size` inside
// `available`; a window larger than that keeps its top left corner inside.
QPoint fitted(QPoint at, QSize size, const QRect& available) {
    const int x = std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void setText(QLabel* l, const std::string& text) {
    const QString shown = fromUtf8(text);
    if (l->text() != shown) l->setText(shown);
}

// Qt asks for resize handles and resizing on every titled X11 window. This
// one has a fixed single border: its Motif hints ask for moving and closing
// only, and for a border, a title and the window menu, which some managers
// (icewm) then honour with a thin border and no resize action. Managers read
// them when they take the window on, so they are written before it is mapped.
void fixedBorderHints(WId window) {
    // Qt's offscreen platform answers as X11 too, with no connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) return;
    enum : std::uint32_t { kHasFunctions = 1, kHasDecorations = 2 };
    enum : std::uint32_t { kMove = 4, kClose = 32 };
    enum : std::uint32_t { kBorder = 2, kTitle = 8, kMenu = 16 };
    const std::uint32_t hints[5] = {kHasFunctions | kHasDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), atom->atom, atom->atom, 32, 5,
                        hints);
    std::free(atom);
    xcb_flush(c);
}

}  // namespace

// Another X client may destroy the game's windows (xdotool windowclose, a
// desktop's "force close"). Qt takes no notice: a box would never be
// answered and the program would run on without a window. The X server tells
// every client that watches a window's structure, as Qt's windows do, when it
// goes.
class WindowWatch final : public QAbstractNativeEventFilter {
public:
    explicit WindowWatch(std::function<void(WId)> destroyed) : destroyed_(std::move(destroyed)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
        const auto* gone = static_cast<const xcb_destroy_notify_event_t*>(message);
        // The window's own notice, not its parent's about a child.
        if (gone->window == gone->event) destroyed_(gone->window);
        return false;
    }

private:
    std::function<void(WId)> destroyed_;
};

MainWindow::MainWindow(const std::filesystem::path& folder, Sounds& sounds, QWidget* parent)
    : QMainWindow(parent), sounds_(sounds), driver_(*this, gameDatBeside(folder)) {
    setWindowTitle(fromUtf8(form::kTitle));
    setWindowIcon(QIcon(QPixmap(quellon_xpm)));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFocusPolicy(Qt::StrongFocus);

    buildMenus();
    buildControls();

    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);  // a 1 ms fast drop needs every millisecond
    connect(&wake_, &QTimer::timeout, this, [this] { driver_.wake(); });
    driver_.start();
    if (trace::enabled()) QCoreApplication::instance()->installEventFilter(new ExposeTracer(this));
    watch_ = std::make_unique<WindowWatch>([this](WId id) { windowDestroyed(id); });
    QCoreApplication::instance()->installNativeEventFilter(watch_.get());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    setFixedSize(size());
    keepFixed(this);
    fitOnScreen(size());
}

void MainWindow::fitOnScreen(QSize frame) {
    const QPoint design(layout::pixels(form::kWindowLeft), layout::pixels(form::kWindowTop));
    QScreen* screen = QGuiApplication::screenAt(design);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return move(design);
    const QRect available = screen->availableGeometry();
    // A further copy opens a step down from the one before, not on top of it.
    const ScreenPoint at = cascaded({design.x(), design.y()}, frame.width(), frame.height(),
                                    {available.x(), available.y(), available.width(), available.height()},
                                    layout::pixels(kCascadeStepTwips), takeWindowSlot());
    move(fitted({at.x, at.y}, frame, available));
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager's frame is known only once the window is shown:
    // then the window is fitted once more, frame and all.
    if (!framed_ && frameGeometry().size() != size()) {
        framed_ = true;
        const QRect frame = frameGeometry();
        const QRect available = screen() != nullptr ? screen()->availableGeometry() : QRect();
        if (!available.isEmpty() && !available.contains(frame)) move(fitted(frame.topLeft(), frame.size(), available));
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    // The window exists now and is mapped only after this event.
    if (!event->spontaneous()) {
        // At a fractional scale the size hints count whole steps of device
        // pixels from a base size: from Qt's default base, a manager that
        // keeps to the steps makes the window a pixel taller than its fixed
        // size. From its own size, no step is needed.
        setBaseSize(size());
        fixedBorderHints(winId());
    }
    QMainWindow::showEvent(event);
}

// The watch takes itself off the application as it goes.
MainWindow::~MainWindow() = default;

void MainWindow::windowDestroyed(WId id) {
    if (id == internalWinId()) {
        // As the close box: the program ends and writes nothing. An open box
        // stays and is answered first, as it would be for the close box.
        destroyed_ = true;
        draw(driver_.state());
    } else if (box_ != nullptr && box_->internalWinId() == id) {
        // The box is taken as closed: the name box with the text typed so
        // far, as the end of the session takes it; a question as No.
        const bool nameBox = qobject_cast<QInputDialog*>(box_.data()) != nullptr;
        QMetaObject::invokeMethod(box_, nameBox ? &QDialog::accept : &QDialog::reject, Qt::QueuedConnection);
    }
}

void MainWindow::buildMenus() {
    // The bar and its menus alike: every entry of the bar is a submenu.
    const auto fill = [this](const auto& self, auto* menu, std::span<const form::MenuItem> items) -> void {
        for (const form::MenuItem& entry : items) {
            const QString name = fromUtf8(entry.name);
            switch (entry.kind) {
                case form::MenuItem::Kind::Separator: menu->addSeparator()->setObjectName(name); break;
                case form::MenuItem::Kind::Submenu: {
                    QMenu* sub = menu->addMenu(fromUtf8(entry.caption));
                    sub->setObjectName(name);
                    self(self, sub, entry.items);
                    break;
                }
                case form::MenuItem::Kind::Command: {
                    QAction* a = menu->addAction(fromUtf8(entry.caption));
                    a->setObjectName(name);
                    a->setShortcut(QKeySequence(fromUtf8(form::shortcutName(entry.shortcut))));
                    connect(a, &QAction::triggered, this, [this, c = entry.command] { command(c); });
                    break;
                }
            }
        }
    };
    fill(fill, menuBar(), form::kMenuBar);
}

void MainWindow::buildControls() {
    board_ = new BoardView(driver_.state(), this);
    board_->setObjectName(fromUtf8(form::kBoardName));
    board_->setFixedSize(layout::pixels(form::kClientWidth), layout::pixels(form::kClientHeight));
    board_->setFont(songFont(form::kLabelPoints / 100.0, screen()));
    setCentralWidget(board_);

    const auto frame = [this](const form::Frame& f) {
        auto* box = new CaptionFrame(fromUtf8(f.caption), board_);
        box->setObjectName(fromUtf8(f.name));
        box->setGeometry(inPixels(f.where));
        return label(box, f.label, form::kInFrame);
    };
    best_ = frame(form::kBestFrame);
    holder_ = frame(form::kHolderFrame);

    // Its box is the board's to draw, in device pixels as the cells.
    score_ = label(board_, form::kScoreName, form::kScore);
    score_->setFont(songFont(form::kScorePoints / 100.0, screen()));
}

void MainWindow::playSound(std::string_view fileName) { sounds_.play(fileName); }

void MainWindow::command(MenuCommand c) {
    if (c == MenuCommand::New && !soundsLoaded_) {
        // The audio system starts with the first game, not with the window:
        // a window left waiting costs no sound memory. The first row takes
        // seconds, enough for the files to load.
        soundsLoaded_ = true;
        sounds_.preload();
    }
    driver_.command(c);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    event->accept();
    for (char32_t c : text.toUcs4()) driver_.key(c);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!driver_.ended()) command(MenuCommand::Close);
    event->setAccepted(driver_.ended());  // else a game box is open: it has to be answered first
}

void MainWindow::sessionEnds() {
    std::optional<std::string> typed;
    if (const auto* nameBox = qobject_cast<QInputDialog*>(box_.data())) typed = nameBox->textValue().toStdString();
    if (box_ != nullptr) {
        // Its answer is the session's end; closing it must not give another.
        QObject::disconnect(box_, &QDialog::finished, nullptr, nullptr);
        box_->hide();
        box_->deleteLater();
    }
    driver_.sessionEnds(std::move(typed));
}

void MainWindow::showBox(const Box& box) {
    if (box.kind == Asked::MessageBox)
        box_ = openMessageBox(this, box.message, [this, id = box.id](Answer a) { driver_.answer(id, a); });
    if (box.kind == Asked::InputBox)
        box_ =
            openNameBox(this, box.prompt, [this, id = box.id](auto text) { driver_.answerText(id, std::move(text)); });
}

void MainWindow::arm(std::optional<std::int64_t> wait) {
    // Whole milliseconds, rounded up: a wake-up before the tick is due would
    // find nothing to do.
    if (wait) {
        wake_.start(static_cast<int>((*wait + 999) / 1000));
    } else {
        wake_.stop();
    }
}

void MainWindow::endProgram(std::string_view notice) {
    if (endSignalled_) return;
    endSignalled_ = true;
    // A record still unwritten is told of once, before the window goes.
    if (!notice.empty()) {
        QMessageBox told(QMessageBox::Warning, fromUtf8(form::kTitle),
                         fromUtf8(notice).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QMessageBox::Ok, this);
        told.setTextFormat(Qt::PlainText);  // the record's name is never markup
        told.exec();
    }
    hide();
    emit programEnded();
}

void MainWindow::draw(const GameState& s) {
    setText(score_, s.score);
    setText(best_, s.best);
    setText(holder_, std::string(highscore::shownName(s.holder)));
    board_->refresh();
    // Gone as the close box: once no box or file waits, the program ends.
    if (destroyed_ && !driver_.engine().waiting() && !driver_.ended()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!driver_.engine().waiting() && !driver_.ended()) driver_.command(MenuCommand::Close);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace quellon
