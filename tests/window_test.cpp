// The desktop window on Qt's offscreen platform: layout, menus, keys, what
// the grab of the board shows, and the rule that nothing moves under a box.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "highscore/places.h"
#include "qt/board_view.h"
#include "qt/boxes.h"
#include "qt/caption_frame.h"
#include "qt/game_font.h"
#include "qt/layout.h"
#include "qt/main_window.h"
#include "qt/sounds.h"
#include "tests/faults/sim_process.h"

using namespace quellon;

namespace {

// Runs `answer` on the next box to open, once it shows.
void whenBoxOpens(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        const QPointer<QWidget> shown = box;  // an answered box deletes itself
        answer(box);
        // A check that failed inside left the box open: close it, or the
        // test would wait for it forever.
        if (auto* dialog = qobject_cast<QDialog*>(shown.data()); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

void click(QWidget* box, QMessageBox::StandardButton which) {
    auto* message = qobject_cast<QMessageBox*>(box);
    QVERIFY(message != nullptr);
    message->button(which)->click();
}

// Sounds that are only recorded.
struct Recorder {
    QStringList events;  // "start PATH" or "stop PATH"
    Sounds::VoiceFactory factory() {
        return [this](const QString& path) -> std::unique_ptr<Voice> {
            struct Fake final : Voice {
                Recorder& r;
                QString path;
                Fake(Recorder& rec, QString p) : r(rec), path(std::move(p)) {}
                void start() override { r.events << "start " + QFileInfo(path).fileName(); }
                void stop() override { r.events << "stop " + QFileInfo(path).fileName(); }
                bool ready() const override { return true; }
                bool playing() const override { return false; }
            };
            return std::make_unique<Fake>(*this, path);
        };
    }
};

// Qt Multimedia's voices, kept by file name so that a test can look at them.
struct RealVoices {
    std::map<QString, Voice*> made;
    Sounds::VoiceFactory factory() {
        return [this](const QString& path) {
            std::unique_ptr<Voice> v = effectVoice(path);
            if (v != nullptr) made[QFileInfo(path).fileName()] = v.get();
            return v;
        };
    }
};

QColor pixelAt(const QImage& image, const layout::Rect& cell) {
    return image.pixelColor(cell.x + cell.width / 2, cell.y + cell.height / 2);
}

const QColor kRed(255, 0, 0);

// How long a test waits for what must come (a sound decoded, a piece
// spawned): a bound for a slow machine under load, never an expectation.
constexpr int kPatience = 60000;

// The answers a box hands back once it has closed.
template <typename T>
struct BoxAnswers {
    std::vector<T> given;
    std::function<void(T)> take() {
        return [this](T answer) { given.push_back(std::move(answer)); };
    }
    // The first answer, once there is one.
    bool wait() {
        return QTest::qWaitFor([this] { return !given.empty(); }, kPatience);
    }
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    Recorder recorder;
    std::unique_ptr<Sounds> sounds;
    std::unique_ptr<MainWindow> window;

    std::filesystem::path dir() const { return folder.path().toStdString(); }
    const GameState& state() const { return window->engine().state(); }
    template <typename T>
    T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (found == nullptr) qWarning("no child %s", name);
        return found;
    }
    void choose(const char* action) {
        QAction* a = child<QAction>(action);
        QVERIFY(a != nullptr);
        a->trigger();
    }
    void type(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, 0, modifiers, text, repeat);
        QApplication::sendEvent(window.get(), &press);
    }
    // The real side of drop timer n: the clock's count for it and the one
    // system timer that wakes the window for the earliest of them.
    struct RealTimer {
        const DropClock& clock;
        const QTimer& wake;
        int n;
        bool isActive() const { return clock.runs(n) && wake.isActive(); }
        int interval() const { return static_cast<int>(clock.period(n) / 1000); }
        Qt::TimerType timerType() const { return wake.timerType(); }
    };
    RealTimer realTimer(int n) const { return {window->clock(), window->wakeTimer(), n}; }
    void writeGameDat(const std::string& bytes) { std::ofstream(dir() / "game.dat", std::ios::binary) << bytes; }
    void open() {
        sounds = std::make_unique<Sounds>(folder.path(), recorder.factory());
        window = std::make_unique<MainWindow>(dir(), *sounds);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), kPatience));
    }
    // New, and a board on which the T's next tick locks it with a red cell in
    // row 0 after a score of 10: the record's name box, once it shows (null
    // when no game ran or no box came).
    QInputDialog* recordNameBox() {
        choose("conNew");
        if (!state().timer(1).enabled()) return nullptr;
        GameState& s = window->driver().editState();
        const std::int64_t anchor = value(s.anchor);
        for (std::int64_t cell : {anchor + 11, anchor + 13, anchor + 23}) s.board.setMark(cell, Mark::Occupied);
        s.board.setColour(10, Colour::Red);
        s.score = "10";
        QInputDialog* nameBox = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                nameBox = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                return nameBox != nullptr && nameBox->isVisible();
            },
            kPatience);
        return shown ? nameBox : nullptr;
    }

    // Every visible cell of the grab has the colour the engine gives it.
    void compareGrab(int red, int previewRed) { compareCells(window->board()->grab().toImage(), red, previewRed); }

    // What the window last put on the screen, the board's part of it, once
    // the engine has stood still for two looks in a row: a repaint that is
    // still due then cannot be the cause of a difference.
    QImage screenOfStillEngine() {
        const auto colours = [this] {
            std::string c;
            for (int i = 0; i < kColumns * kVisibleRows; ++i) c += static_cast<char>(state().board.colour(i));
            for (Colour p : state().preview) c += static_cast<char>(p);
            return c;
        };
        const QPoint at = window->board()->mapTo(window.get(), QPoint(0, 0));
        const auto shot = [&] {
            return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 268, 320).toImage();
        };
        QImage before;
        std::string seen;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kPatience) {
            QTest::qWait(20);
            const QImage now = shot();
            const std::string c = colours();
            if (c == seen && now == before) return now;
            before = now;
            seen = c;
        }
        qWarning("the engine never stood still");
        return {};
    }

    void compareCells(const QImage& image, int red, int previewRed) {
        QCOMPARE(image.size(), QSize(268, 320));
        const QColor face = window->board()->colourOf(Colour::Face);
        int shownRed = 0;
        for (int i = 0; i < kColumns * kVisibleRows; ++i) {
            const Colour c = state().board.colour(i);
            const QColor expected = c == Colour::Red ? kRed : c == Colour::LightGrey ? QColor(192, 192, 192) : face;
            QCOMPARE(pixelAt(image, layout::boardCell(i)), expected);
            QCOMPARE(image.pixelColor(layout::boardCell(i).x, layout::boardCell(i).y + 8), QColor(Qt::black));
            shownRed += pixelAt(image, layout::boardCell(i)) == kRed;
        }
        int shownPreviewRed = 0;
        for (int i = 0; i < kPreviewCells; ++i) {
            const bool isRed = state().preview[static_cast<std::size_t>(i)] == Colour::Red;
            QCOMPARE(pixelAt(image, layout::previewCell(i)), isRed ? kRed : face);
            shownPreviewRed += isRed;
        }
        QCOMPARE(shownRed, red);
        QCOMPARE(shownPreviewRed, previewRed);
    }

private slots:
    void init() {
        QVERIFY(folder.isValid());
        std::filesystem::remove(dir() / "game.dat");
        open();
    }
    void cleanup() {
        window.reset();
        sounds.reset();
    }

    // The session ends (a logout's SIGTERM, the session manager) while the
    // name box of a record is open: the record is kept with what was typed
    // so far, cleaned as a confirmed name is, and the program ends.
    void aSessionThatEndsKeepsTheNameBeingTyped() {
        QSignalSpy ended(window.get(), &MainWindow::programEnded);
        QInputDialog* nameBox = recordNameBox();
        QVERIFY(nameBox != nullptr);
        nameBox->setTextValue(QStringLiteral("小\"明"));
        const QPointer<QInputDialog> shown = nameBox;
        window->sessionEnds();
        QCOMPARE(ended.count(), 1);
        QVERIFY(window->engine().ended());
        QTRY_VERIFY(shown.isNull() || !shown->isVisible());
        std::ifstream in(dir() / "game.dat", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QCOMPARE(QString::fromStdString(bytes), QStringLiteral("10,\"小明\"\r\n"));
        QVERIFY2(QApplication::activeModalWidget() == nullptr || !QApplication::activeModalWidget()->isVisible(),
                 "the lose question was answered, not shown");
    }

    void clientAreaAndControlsSitWhereTheLayoutPutsThem() {
        const QWidget* board = window->board();
        QCOMPARE(board->size(), QSize(268, 320));
        QCOMPARE(window->centralWidget(), board);
        QCOMPARE(board->mapTo(window.get(), QPoint(0, 0)), QPoint(0, window->menuBar()->height()));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->size(), QSize(268, 320 + window->menuBar()->height()));

        struct Place {
            const char* name;
            QRect geometry;
        } const places[] = {
            {"Frame1", {184, 80, 81, 41}}, {"Frame2", {184, 128, 81, 41}}, {"Label4", {8, 16, 65, 17}},
            {"Label5", {8, 16, 65, 17}},   {"Label2", {184, 288, 73, 25}},
        };
        for (const Place& p : places) {
            const QWidget* w = child<QWidget>(p.name);
            QVERIFY2(w != nullptr, p.name);
            QCOMPARE(w->geometry(), p.geometry);
        }
        QCOMPARE(child<QGroupBox>("Frame1")->title(), QStringLiteral("最高分"));
        QCOMPARE(child<QGroupBox>("Frame2")->title(), QStringLiteral("姓名"));
        QCOMPARE(child<QLabel>("Label4")->parentWidget()->objectName(), QStringLiteral("Frame1"));
        QCOMPARE(child<QLabel>("Label5")->parentWidget()->objectName(), QStringLiteral("Frame2"));
        QCOMPARE(child<QLabel>("Label2")->font().pointSizeF(), 14.25);
        // The game's own Song face, built into the program.
        const QString family = QFontInfo(child<QLabel>("Label2")->font()).family();
        QCOMPARE(family, QStringLiteral("Quellon Song"));
        QCOMPARE(QFontInfo(child<QLabel>("Label4")->font()).family(), family);
        QCOMPARE(child<QLabel>("Label2")->alignment(), Qt::AlignCenter);
        // The score's box: one line of the text's colour all round, and none
        // just inside it.
        const QImage shot = window->board()->grab().toImage();
        const QRect box = child<QLabel>("Label2")->geometry();
        const QRgb ink = board->palette().color(QPalette::WindowText).rgb();
        for (int x = box.left(); x <= box.right(); ++x) {
            QVERIFY2(shot.pixel(x, box.top()) == ink && shot.pixel(x, box.bottom()) == ink,
                     qPrintable(QString::number(x)));
            if (x > box.left() && x < box.right())
                QVERIFY2(shot.pixel(x, box.top() + 1) != ink && shot.pixel(x, box.bottom() - 1) != ink,
                         qPrintable(QString::number(x)));
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            QVERIFY2(shot.pixel(box.left(), y) == ink && shot.pixel(box.right(), y) == ink,
                     qPrintable(QString::number(y)));
            if (y > box.top() && y < box.bottom())
                QVERIFY2(shot.pixel(box.left() + 1, y) != ink && shot.pixel(box.right() - 1, y) != ink,
                         qPrintable(QString::number(y)));
        }
    }

    // Each frame is one etched rectangle over its whole area, its top line at
    // the caption's middle height and broken by the caption, and the label
    // inside clear of its lines: in every style that Qt offers.
    void framesAreGroupBoxesInEveryStyle() {
        const QString styleBefore = QApplication::style()->name();
        const auto restore = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
        for (const QString& style : QStyleFactory::keys()) {
            QApplication::setStyle(style);
            for (const char* name : {"Frame1", "Frame2"}) {
                const QString where = style + " " + name;
                auto* frame = child<CaptionFrame>(name);
                QVERIFY2(frame != nullptr, name);
                const QImage shot = frame->grab().toImage();
                const int w = shot.width(), h = shot.height(), top = frame->topLine();
                QCOMPARE(shot.size(), QSize(81, 41));
                const QRgb dark = frame->palette().color(QPalette::Dark).rgb();
                const QRgb light = frame->palette().color(QPalette::Light).rgb();
                const QRgb face = frame->palette().color(QPalette::Button).rgb();
                const QFontMetrics metrics = frame->fontMetrics();
                QVERIFY2(top > 0 && top < metrics.height(), qPrintable(where));
                const auto at = [&](int x, int y) { return shot.pixel(x, y); };
                for (int y = top; y <= h - 2; ++y) {
                    QVERIFY2(at(0, y) == dark && at(w - 2, y) == dark, qPrintable(where));
                    QVERIFY2(at(w - 1, y) == light, qPrintable(where));
                }
                for (int y = top + 1; y <= h - 3; ++y) QVERIFY2(at(1, y) == light, qPrintable(where));
                for (int x = 0; x <= w - 2; ++x)
                    QVERIFY2(at(x, h - 2) == dark && at(x, h - 1) == light, qPrintable(where));
                // The top line runs up to the caption and on after it.
                const int captionEnd = 8 + metrics.horizontalAdvance(frame->title());
                for (int x = 0; x <= w - 2; ++x) {
                    const bool inGap = x >= 6 && x < captionEnd + 2;
                    QVERIFY2((at(x, top) == dark) != inGap, qPrintable(QString("%1 x %2").arg(where).arg(x)));
                }
                // The caption's ink stands in the line.
                int ink = 0;
                for (int y = 0; y < metrics.height(); ++y)
                    for (int x = 8; x < captionEnd; ++x) ink += qGray(at(x, y)) < 128;
                QVERIFY2(ink > 10, qPrintable(where));
                // Face colour everywhere inside the lines but for the caption
                // and the label's text.
                const QLabel* label = frame->findChild<QLabel*>();
                QVERIFY(label != nullptr);
                const QRect caption(6, 0, captionEnd + 2 - 6, label->y());
                QVERIFY2(QRect(2, top + 2, w - 4, h - top - 4).contains(label->geometry()), qPrintable(where));
                for (int y = top + 2; y <= h - 3; ++y)
                    for (int x = 2; x <= w - 3; ++x)
                        if (!label->geometry().contains(x, y) && !caption.contains(x, y))
                            QVERIFY2(at(x, y) == face, qPrintable(QString("%1 at %2,%3").arg(where).arg(x).arg(y)));
            }
        }
    }

    // Every fixed text is in the game's own face, so none shows as boxes
    // whatever the system has; at 12 px its bitmap strikes draw the captions
    // solid, not grey.
    void fixedTextsAreInTheGamesFaceAndSolid() {
        const QRawFont raw = QRawFont::fromFont(songFont(9));
        QCOMPARE(raw.familyName(), QStringLiteral("Quellon Song"));
        const std::string_view texts[] = {"最高分", "姓名",      "0123456789", kAboutTitle, kAboutText, kKeyTitle,
                                          kKeyText, kPauseTitle, kPauseText,   kLoseText,   kNamePrompt};
        for (std::string_view text : texts) {
            for (char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
                if (c == '\r' || c == '\n') continue;
                QVERIFY2(raw.supportsCharacter(c), qPrintable(QString("U+%1").arg(static_cast<unsigned>(c), 4, 16)));
            }
        }
        QCOMPARE(QFontInfo(child<QLabel>("Label4")->font()).pixelSize(), 12);
        for (const char* name : {"Frame1", "Frame2"}) {
            auto* frame = child<CaptionFrame>(name);
            QVERIFY(frame != nullptr);
            const QImage shot = frame->grab().toImage();
            const QRect caption(8, 0, frame->fontMetrics().horizontalAdvance(frame->title()), frame->topLine() * 2 + 2);
            int ink = 0, solid = 0;
            for (int y = caption.top(); y <= caption.bottom(); ++y)
                for (int x = caption.left(); x <= caption.right(); ++x) {
                    const int grey = qGray(shot.pixel(x, y));
                    ink += grey < 200;
                    solid += grey < 60;
                }
            QVERIFY2(ink > 20, name);
            QVERIFY2(solid * 2 > ink,
                     qPrintable(QString("%1: %2 of %3 ink pixels solid").arg(name).arg(solid).arg(ink)));
        }
    }

    void cellsSitOnTheirPitch() {
        struct Place {
            layout::Rect cell;
            QRect expected;
        } const places[] = {
            {layout::boardCell(0), {0, 0, 17, 17}},       {layout::boardCell(10), {160, 0, 17, 17}},
            {layout::boardCell(11), {0, 16, 17, 17}},     {layout::boardCell(219), {160, 304, 17, 17}},
            {layout::previewCell(0), {192, 0, 17, 17}},   {layout::previewCell(3), {240, 0, 17, 17}},
            {layout::previewCell(11), {240, 32, 17, 17}},
        };
        for (const Place& p : places) {
            QCOMPARE(QRect(p.cell.x, p.cell.y, p.cell.width, p.cell.height), p.expected);
        }
        // The last visible row's bottom line falls just outside the client
        // area; the hidden rows are never painted.
        const QImage image = window->board()->grab().toImage();
        QCOMPARE(image.size(), QSize(268, 320));
        QCOMPARE(image.pixelColor(0, 319), QColor(Qt::black));
        QCOMPARE(image.pixelColor(8, 319), window->board()->colourOf(Colour::Face));
        QCOMPARE(image.pixelColor(192, 48), QColor(Qt::black));   // the preview's bottom line
        QVERIFY(image.pixelColor(200, 52) != QColor(Qt::black));  // nothing below it
    }

    void windowIsFixedWithACloseBoxOnly() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Quellon"));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
    }

    void noControlTakesTheFocus() {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w)) continue;  // menus take no focus by key
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName() + " " + w->metaObject()->className()));
        }
    }

    void menusHaveTheirCaptionsNamesAndShortcuts() {
        const QList<QAction*> top = window->menuBar()->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->text(), QStringLiteral("Game"));
        QCOMPARE(top[1]->text(), QStringLiteral("Help"));
        QStringList game;
        for (QAction* a : top[0]->menu()->actions())
            game << (a->isSeparator() ? "-" : a->objectName() + ":" + a->text());
        QCOMPARE(game, (QStringList{"conNew:New", ":Speed", "-", "conQuit:Quit"}));
        QStringList levels;
        for (QAction* a : child<QMenu>("mnuspeed")->actions()) levels << a->objectName() + ":" + a->text();
        QCOMPARE(levels, (QStringList{"mnule1:level1", "mnule2:level2", "mnule3:level3", "mnule4:level4"}));
        QStringList help;
        for (QAction* a : top[1]->menu()->actions()) help << a->objectName() + ":" + a->text();
        QCOMPARE(help, (QStringList{"cnoAbout:About", "mnuKey:Key"}));
        QCOMPARE(child<QAction>("conNew")->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(child<QAction>("conQuit")->shortcut(), QKeySequence(Qt::Key_F3));
        for (const char* level : {"mnule1", "mnule2", "mnule3", "mnule4"})
            QVERIFY(!child<QAction>(level)->isCheckable());
    }

    void menuChoicesReachTheEngine() {
        choose("mnule4");
        QCOMPARE(state().speed, 150);
        QTest::keyClick(window.get(), Qt::Key_F2);
        const std::optional<int> running = enabledTimer(state());
        QVERIFY(running.has_value());
        QCOMPARE(state().timer(*running).interval(), 150);
        // The real timers mirror the engine's: one runs, at its interval.
        for (int n = 1; n <= kDropTimers; ++n) QCOMPARE(realTimer(n).isActive(), n == *running);
        QCOMPARE(realTimer(*running).interval(), 150);
        QCOMPARE(realTimer(*running).timerType(), Qt::PreciseTimer);
        choose("mnule1");
        QCOMPARE(state().speed, 450);
    }

    void typedCharactersReachTheEngineFromEitherKeyboard() {
        QTest::keyClick(window.get(), Qt::Key_F2);
        QVERIFY(enabledTimer(state()).has_value());
        // The first piece (kind 1) starts in a random column: move away from
        // the nearer wall, so that every move is allowed.
        const std::int64_t start = value(state().anchor);
        const bool nearLeftWall = start <= 12;
        const QString away = nearLeftWall ? "5" : "4";
        const QString back = nearLeftWall ? "4" : "5";
        const int step = nearLeftWall ? 1 : -1;
        type(away);
        QCOMPARE(value(state().anchor), start + step);
        type(back, Qt::KeypadModifier);
        QCOMPARE(value(state().anchor), start);
        type(away, Qt::KeypadModifier, /*repeat=*/true);
        type(away, Qt::KeypadModifier, /*repeat=*/true);
        QCOMPARE(value(state().anchor), start + 2 * step);
        type("1");
        for (int n = 1; n <= kDropTimers; ++n) QCOMPARE(state().timer(n).interval(), 1);
        // The running timer took the new interval at once.
        QCOMPARE(realTimer(*enabledTimer(state())).interval(), 1);
    }

    void theGrabShowsTheBoardAndThePreviewAsTheEngineHasThem() {
        // As built: an empty board with three light grey cells.
        QCOMPARE(state().board.colour(1), Colour::LightGrey);
        compareGrab(0, 0);
        QTest::keyClick(window.get(), Qt::Key_F2);
        compareGrab(4, 4);
        type("6");
        compareGrab(4, 4);
        QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("0"));
    }

    void theScreenFollowsEveryCellThatChanges() {
        // Only changed cells are repainted: every cell left behind by a move,
        // a turn or a lock must still reach the screen. The keys spread the
        // pieces over both walls and the middle; "1" makes each fall at once.
        QTest::keyClick(window.get(), Qt::Key_F2);
        const char* const pieces[] = {"44441", "55551", "61", "66451", "4661", "555561", "1", "6441"};
        const auto falling = [this] {
            const std::optional<int> timer = enabledTimer(state());
            return timer ? state().timer(*timer).interval() : 0;
        };
        for (const char* keys : pieces) {
            type(QString::fromLatin1(keys));
            QCOMPARE(falling(), 1);
            // The next piece's spawn starts its timer at the full interval.
            QTRY_VERIFY_WITH_TIMEOUT(falling() > 1, kPatience);
            const QImage screen = screenOfStillEngine();
            int red = 0;
            for (int i = 0; i < kColumns * kVisibleRows; ++i) red += state().board.colour(i) == Colour::Red;
            int previewRed = 0;
            for (Colour p : state().preview) previewRed += p == Colour::Red;
            compareCells(screen, red, previewRed);
            if (QTest::currentTestFailed()) QFAIL(qPrintable(QString("after the keys ") + keys));
        }
    }

    // Every visible cell and every preview cell, changed all at once to each
    // colour in turn, reaches the screen: none is left out of the repaint.
    void everyCellThatChangesIsRepainted() {
        GameState s;
        BoardView view(s, nullptr);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, kPatience));
        const auto expected = [&](Colour c) {
            return c == Colour::Red         ? kRed
                   : c == Colour::LightGrey ? QColor(192, 192, 192)
                                            : view.colourOf(Colour::Face);
        };
        // The cells that the screen shows otherwise than the state has them.
        const auto wrong = [&] {
            const QImage shot = view.screen()->grabWindow(view.winId(), 0, 0, 268, 320).toImage();
            QStringList cells;
            for (int i = 0; i < kColumns * kVisibleRows; ++i) {
                if (pixelAt(shot, layout::boardCell(i)) != expected(s.board.colour(i))) cells << QString::number(i);
            }
            for (int i = 0; i < kPreviewCells; ++i) {
                if (pixelAt(shot, layout::previewCell(i)) != expected(s.preview[static_cast<std::size_t>(i)])) {
                    cells << "preview " + QString::number(i);
                }
            }
            return cells.join(' ');
        };
        for (const Colour c : {Colour::Red, Colour::LightGrey, Colour::Face, Colour::Red}) {
            for (int i = 0; i < kColumns * kVisibleRows; ++i) s.board.setColour(i, c);
            for (Colour& p : s.preview) p = c == Colour::Red ? Colour::Red : Colour::Face;
            view.refresh();
            QTRY_COMPARE_WITH_TIMEOUT(wrong(), QString(), kPatience);
        }
    }

    void bestScoreAndHolderShowAsPlainText() {
        window.reset();
        writeGameDat("1234,\"<b>Ann</b> <img src=x>\"\r\n");
        open();
        QCOMPARE(child<QLabel>("Label4")->text(), QStringLiteral("1234"));
        QCOMPARE(child<QLabel>("Label5")->text(), QStringLiteral("<b>Ann</b> <img src=x>"));
        QCOMPARE(child<QLabel>("Label5")->textFormat(), Qt::PlainText);
    }

    void nothingMovesWhileABoxIsOpenAndTheFallResumesAfter() {
        QTest::keyClick(window.get(), Qt::Key_F2);
        type("1");  // a fast drop would take the piece down within milliseconds
        bool checked = false;
        std::int64_t rowUnderBox = 0;
        whenBoxOpens([&](QWidget* box) {
            QVERIFY(window->engine().boxOpen());
            QCOMPARE(box->windowTitle(), QStringLiteral("提示"));
            rowUnderBox = value(state().fallRow);
            for (int n = 1; n <= kDropTimers; ++n) QVERIFY(!realTimer(n).isActive());
            type("4");  // even a key event sent straight to the window waits
            const std::int64_t anchor = value(state().anchor);
            QTest::qWait(200);
            QCOMPARE(value(state().fallRow), rowUnderBox);
            QCOMPARE(value(state().anchor), anchor);
            checked = true;
            click(box, QMessageBox::Yes);
        });
        type("+");
        QTRY_VERIFY_WITH_TIMEOUT(checked, kPatience);
        QVERIFY(!window->engine().boxOpen());
        QTRY_VERIFY_WITH_TIMEOUT(value(state().fallRow) > rowUnderBox || !state().timer(1).enabled(), kPatience);
    }

    void boxesShowTheirTextsTitlesButtonsAndIcons() {
        struct Expected {
            const char* action;
            QString title;
            QString firstLine;
        } const cases[] = {
            {"cnoAbout", "信息", "Quellon.ver 1.0"},
            {"mnuKey", "帮助", "小键盘4----左"},
        };
        for (const Expected& e : cases) {
            QString text;
            whenBoxOpens([&](QWidget* box) {
                auto* m = qobject_cast<QMessageBox*>(box);
                QVERIFY(m != nullptr);
                QCOMPARE(m->windowTitle(), e.title);
                QCOMPARE(m->icon(), QMessageBox::Information);
                QCOMPARE(m->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
                QCOMPARE(m->textFormat(), Qt::PlainText);
                QCOMPARE(QFontInfo(m->font()).family(), QStringLiteral("Quellon Song"));
                text = m->text();
                m->button(QMessageBox::Ok)->click();
            });
            choose(e.action);
            QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), kPatience);
            QCOMPARE(text.section('\n', 0, 0), e.firstLine);
        }
    }

    void aLostGameAsksAndYesStartsAgainOnAFreshBoard() {
        // Fast drops without moving pile the pieces up until one shows in row 0.
        QTest::keyClick(window.get(), Qt::Key_F2);
        QString question;
        whenBoxOpens([&](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            QVERIFY(m != nullptr);
            question = m->windowTitle() + "|" + m->text();
            QCOMPARE(m->icon(), QMessageBox::NoIcon);
            click(box, QMessageBox::Yes);
        });
        QTRY_VERIFY_WITH_TIMEOUT((type("1"), !question.isEmpty()), kPatience);
        QCOMPARE(question, QStringLiteral("Question|    lose!   Once more?"));
        QVERIFY(!window->engine().ended());
        QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(enabledTimer(state()).has_value(),
                                 kPatience);  // the previewed piece falls on the new board
        QVERIFY(std::filesystem::exists(dir() / "game.dat"));
    }

    // A record whose save failed is tried again when the window closes: when
    // it still cannot be written, one box says so, with the record and why,
    // before the window goes, its name shown as typed, never as markup; when
    // it can, nothing is said.
    void aRecordStillUnwrittenAtTheEndIsToldOnce() {
        for (const bool stillHeld : {true, false}) {
            window.reset();
            std::error_code ec;
            std::filesystem::remove_all(dir() / "game.dat", ec);
            std::filesystem::create_directories(dir() / "game.dat" / "held");  // every save fails
            open();
            QInputDialog* nameBox = recordNameBox();
            QVERIFY(nameBox != nullptr);
            nameBox->setTextValue(QStringLiteral("<b>ed</b>"));
            nameBox->accept();
            QMessageBox* lose = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    lose = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return lose != nullptr && lose->isVisible();
                },
                kPatience));
            if (!stillHeld) std::filesystem::remove_all(dir() / "game.dat", ec);
            // The end's box, answered as soon as it shows; any other box of
            // the end would be counted too.
            QStringList told;
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr || !box->isVisible() || box == lose) return;
                // What the box shows, as a screen reader reads it: markup's tags are not in it.
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                QAccessibleInterface* shown = label != nullptr ? QAccessible::queryAccessibleInterface(label) : nullptr;
                told << (shown != nullptr ? shown->text(QAccessible::Name) : QStringLiteral("no label"));
                box->button(QMessageBox::Ok)->click();
            });
            watch.start();
            QSignalSpy ended(window.get(), &MainWindow::programEnded);
            click(lose, QMessageBox::No);
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kPatience);
            QTest::qWait(50);
            watch.stop();
            if (stillHeld) {
                QCOMPARE(told.size(), 1);
                QVERIFY2(told[0].contains(QStringLiteral("10")) && told[0].contains(QStringLiteral("\"<b>ed</b>\"")) &&
                             told[0].contains(QStringLiteral("Is a directory")),
                         qPrintable(told[0]));
            } else {
                QCOMPARE(told.size(), 0);
                std::ifstream in(dir() / "game.dat", std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                QCOMPARE(QString::fromStdString(bytes), QStringLiteral("10,\"<b>ed</b>\"\r\n"));
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir() / "game.dat", ec);
    }

    void quitAndTheCloseBoxEndTheProgramWithoutWriting() {
        for (const bool closeBox : {false, true}) {
            window.reset();
            open();
            QTest::keyClick(window.get(), Qt::Key_F2);
            QSignalSpy ended(window.get(), &MainWindow::programEnded);
            if (closeBox) {
                QVERIFY(window->close());
            } else {
                QTest::keyClick(window.get(), Qt::Key_F3);
            }
            QCOMPARE(ended.count(), 1);
            QVERIFY(window->engine().ended());
            for (int n = 1; n <= kDropTimers; ++n) QVERIFY(!realTimer(n).isActive());
            QVERIFY(!window->isVisible());
            QVERIFY(!std::filesystem::exists(dir() / "game.dat"));
        }
    }
};

// The boxes, game.dat and the sounds on their own.
class PlatformTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void messageBoxAnswersMapToTheirCodes() {
        QWidget parent;
        int answers = 0;
        struct Case {
            Buttons buttons;
            QMessageBox::StandardButton press;
            Answer answer;
        } const cases[] = {
            {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
            {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
            {Buttons::YesNo, QMessageBox::No, Answer::No},
        };
        for (const Case& c : cases) {
            QString shown;
            whenBoxOpens([&](QWidget* box) {
                shown = qobject_cast<QMessageBox*>(box)->text();
                click(box, c.press);
            });
            BoxAnswers<Answer> answered;
            openMessageBox(&parent, {"t", "a\r\nb", c.buttons, Icon::None}, answered.take());
            QVERIFY(answered.wait());
            QCOMPARE(answered.given.front(), c.answer);
            QCOMPARE(shown, QStringLiteral("a\nb"));
            answers += static_cast<int>(answered.given.size());
        }
        QCOMPARE(answers, 3);
    }

    // Escape and the close box: a question waits for Yes or No (or their
    // keys), an OK box takes them as OK, the name box as Cancel.
    void onlyYesOrNoAnswersAQuestion() {
        QWidget parent;
        struct Case {
            Buttons buttons;
            Qt::Key answerKey;  // pressed after Escape and the close box
            Answer answer;
            bool stillOpenAfterEscape;
        } const cases[] = {
            {Buttons::YesNo, Qt::Key_N, Answer::No, true},
            {Buttons::YesNo, Qt::Key_Y, Answer::Yes, true},
            {Buttons::YesNo, Qt::Key_Return, Answer::Yes, true},  // Yes is the default button
            {Buttons::Ok, Qt::Key_Return, Answer::Ok, false},
        };
        for (const Case& c : cases) {
            bool openAfterEscape = false, openAfterClose = false;
            whenBoxOpens([&](QWidget* box) {
                QTest::keyClick(box, Qt::Key_Escape);
                openAfterEscape = box->isVisible();
                if (!openAfterEscape) return;
                QVERIFY(!box->close());
                openAfterClose = box->isVisible();
                QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
                const QPointer<QWidget> shown = box;  // an answered box deletes itself
                QTest::keyClick(box, c.answerKey);
                QTRY_VERIFY(shown == nullptr || !shown->isVisible());  // a button's key clicks it after a short show
            });
            BoxAnswers<Answer> answered;
            openMessageBox(&parent, {"Question", "    lose!   Once more?", c.buttons, Icon::None}, answered.take());
            QVERIFY(answered.wait());
            QCOMPARE(answered.given.front(), c.answer);
            QCOMPARE(openAfterEscape, c.stillOpenAfterEscape);
            QCOMPARE(openAfterClose, c.stillOpenAfterEscape);
        }
        whenBoxOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        BoxAnswers<std::optional<std::string>> named;
        openNameBox(&parent, kNamePrompt, named.take());
        QVERIFY(named.wait());
        QVERIFY(!named.given.front().has_value());
    }

    // Words only on the buttons, whatever the style would add, and a name box
    // of one size.
    void theBoxesButtonsShowNoIconsAndTheNameBoxIsFixed() {
        // A style that puts icons on dialog buttons, as Qt's do on most
        // desktops (the offscreen platform's does not).
        struct IconStyle final : QProxyStyle {
            using QProxyStyle::QProxyStyle;
            int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returned) const override {
                if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
                return QProxyStyle::styleHint(hint, option, widget, returned);
            }
        };
        const QString styleBefore = QApplication::style()->name();
        QApplication::setStyle(new IconStyle(QStyleFactory::create(styleBefore)));
        const auto restore = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
        QWidget parent;
        parent.setWindowTitle("Quellon");
        const auto buttonsWithIcons = [](QWidget* box) {
            QStringList found;
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                if (!b->isVisible()) continue;
                // What the button shows inside its frame (which a style may
                // colour for the default button): the face and the words,
                // nothing coloured.
                const QImage shot = b->grab().toImage();
                int coloured = 0;
                for (int y = 4; y < shot.height() - 4; ++y)
                    for (int x = 4; x < shot.width() - 4; ++x) {
                        const QColor p = shot.pixelColor(x, y);
                        coloured +=
                            std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()}) > 60;
                    }
                if (!b->icon().isNull() || coloured > 0) found << b->text();
            }
            return found;
        };
        for (const Buttons buttons : {Buttons::Ok, Buttons::YesNo}) {
            QStringList withIcons{"not looked at"};
            whenBoxOpens([&](QWidget* box) {
                withIcons = buttonsWithIcons(box);
                qobject_cast<QMessageBox*>(box)->buttons().first()->click();
            });
            BoxAnswers<Answer> answered;
            openMessageBox(&parent, {"t", "text", buttons, Icon::None}, answered.take());
            QVERIFY(answered.wait());
            QVERIFY2(withIcons.isEmpty(), qPrintable(withIcons.join(", ")));
        }
        QStringList withIcons{"not looked at"};
        QSize minimum, maximum;
        whenBoxOpens([&](QWidget* box) {
            withIcons = buttonsWithIcons(box);
            minimum = box->minimumSize();
            maximum = box->maximumSize();
            qobject_cast<QDialog*>(box)->reject();
        });
        BoxAnswers<std::optional<std::string>> named;
        openNameBox(&parent, kNamePrompt, named.take());
        QVERIFY(named.wait());
        QVERIFY2(withIcons.isEmpty(), qPrintable(withIcons.join(", ")));
        QVERIFY(!minimum.isEmpty());
        QCOMPARE(maximum, minimum);
    }

    void inputBoxGivesTheTypedTextOrNothing() {
        QWidget parent;
        parent.setWindowTitle("Quellon");
        for (const bool accept : {true, false}) {
            QString title, prompt;
            whenBoxOpens([&](QWidget* box) {
                auto* dialog = qobject_cast<QInputDialog*>(box);
                QVERIFY(dialog != nullptr);
                title = dialog->windowTitle();
                prompt = dialog->labelText();
                dialog->setTextValue(QStringLiteral("小明 <i>"));
                accept ? dialog->accept() : dialog->reject();
            });
            BoxAnswers<std::optional<std::string>> named;
            openNameBox(&parent, kNamePrompt, named.take());
            QVERIFY(named.wait());
            const std::optional<std::string> typed = named.given.front();
            QCOMPARE(title, QStringLiteral("Quellon"));
            QCOMPARE(prompt, QStringLiteral("输入你的名字："));
            if (accept) {
                QVERIFY(typed.has_value());
                QCOMPARE(QString::fromStdString(*typed), QStringLiteral("小明 <i>"));
            } else {
                QVERIFY(!typed.has_value());
            }
        }
    }

    void aFailedSaveKeepsTheOldFileAndSaysSo() {
        const std::filesystem::path missing = std::filesystem::path(folder.path().toStdString()) / "gone";
        gamefile::GameDat gameDat{missing};
        std::ostringstream said;
        std::streambuf* const old = std::cerr.rdbuf(said.rdbuf());
        const SaveOutcome saved = gameDat.save({10, "x"});
        std::cerr.rdbuf(old);
        QVERIFY(saved == SaveOutcome::Failed);
        QCOMPARE(gameDat.load().score, 0);
        // One line on standard error says why.
        const std::string line = said.str();
        QVERIFY2(line.rfind("quellon: ", 0) == 0, line.c_str());
        QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
        QVERIFY2(line.find("game.dat") != std::string::npos, line.c_str());
    }

    // The window has read the file (no record) and has just lost a game of 0
    // when quellon-sim, a second copy, saves a record of 10: 200 times, at
    // moments from well before the window's save to well after it. The
    // record always stays, and the window says nothing about it.
    void anotherCopysRecordOutlivesThisWindowsSave() {
        const std::filesystem::path dir = folder.path().toStdString();
        QTemporaryDir scratch;
        const std::filesystem::path script = scratch.filePath("record.script").toStdString();
        QVERIFY(quellon::testing::writeFile(script, quellon::testing::recordGame("high")));
        gamefile::GameDat gameDat{dir};
        int lost = 0, kept = 0;
        for (int race = 0; race < 200; ++race) {
            std::filesystem::remove(dir / "game.dat");
            QCOMPARE(gameDat.load().score, 0);
            const pid_t sim =
                quellon::testing::startSim(QUELLON_SIM, dir, script, scratch.filePath("out").toStdString(),
                                           scratch.filePath("err").toStdString(), false);
            QVERIFY(sim > 0);
            std::this_thread::sleep_for(std::chrono::microseconds(race % 10 * 500));
            std::ostringstream said;
            std::streambuf* const old = std::cerr.rdbuf(said.rdbuf());
            const SaveOutcome saved = gameDat.save({0, ""});
            std::cerr.rdbuf(old);
            QCOMPARE(quellon::testing::waitSim(sim, std::chrono::seconds(60)), 0);
            QVERIFY(saved != SaveOutcome::Failed);
            QCOMPARE(said.str(), std::string());
            kept += saved == SaveOutcome::Kept;
            lost += quellon::testing::readFile(dir / "game.dat") != "10,\"high\"\r\n";
        }
        qInfo("200 races: %d records lost; the window found the record %d times", lost, kept);
        QCOMPARE(lost, 0);
    }

    void aNewSoundCutsOffTheOneStillPlaying() {
        for (const char* name : {"fire.wav", "applause.wav"})
            std::ofstream(folder.filePath(name).toStdString()) << "RIFF";
        Recorder recorder;
        Sounds sounds(folder.path(), recorder.factory());
        sounds.play("fire.wav");
        sounds.play("fire.wav");  // a second row in the same clear starts it again
        sounds.play("applause.wav");
        sounds.play("missing.wav");  // silent, and it still cuts off the one playing
        sounds.play("fire.wav");
        QCOMPARE(recorder.events, (QStringList{"start fire.wav", "start fire.wav", "stop fire.wav",
                                               "start applause.wav", "stop applause.wav", "start fire.wav"}));
    }

    void soundsAreLoadedOnceAndAMissingFileIsLookedForAgain() {
        QTemporaryDir empty;
        int loads = 0;
        Sounds sounds(empty.path(), [&](const QString&) {
            ++loads;
            struct Silent final : Voice {
                void start() override {}
                void stop() override {}
                bool ready() const override { return true; }
                bool playing() const override { return false; }
            };
            return std::make_unique<Silent>();
        });
        sounds.preload();
        sounds.play("fire.wav");
        QCOMPARE(loads, 0);
        std::ofstream(empty.filePath("fire.wav").toStdString()) << "RIFF";
        sounds.play("fire.wav");
        sounds.play("fire.wav");
        sounds.preload();
        QCOMPARE(loads, 1);
    }

    void theRealPlayerTakesTheBuiltSoundsAndCutsOneOffWithTheNext() {
        // Whatever the machine's audio (here often none), the built files
        // decode and one voice plays at a time.
        RealVoices voices;
        Sounds sounds(QStringLiteral(QUELLON_SOUND_DIR), voices.factory());
        std::map<QString, Voice*>& made = voices.made;
        sounds.preload();
        QCOMPARE(made.size(), 2u);
        QTRY_VERIFY_WITH_TIMEOUT(made["fire.wav"]->ready() && made["applause.wav"]->ready(), kPatience);
        sounds.play("fire.wav");
        QVERIFY(made["fire.wav"]->playing());
        sounds.play("applause.wav");
        QVERIFY(!made["fire.wav"]->playing());
        QVERIFY(made["applause.wav"]->playing());
    }

    // fire.wav broken in each way a folder can break it: whatever the file,
    // it stays silent, the ticks keep coming while it is asked for, and
    // applause.wav still plays.
    void aBrokenFireWavStaysSilentWithoutStallingTheTicks() {
        const QString built = QStringLiteral(QUELLON_SOUND_DIR);
        std::ifstream in((built + "/fire.wav").toStdString(), std::ios::binary);
        const std::string goodFire((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY(goodFire.size() > 1000);
        constexpr std::uintmax_t kHundredMb = 100u << 20;

        struct Case {
            const char* name;
            std::function<void(const std::string& path)> make;
        } const cases[] = {
            {"empty", [](const std::string& path) { std::ofstream(path, std::ios::binary); }},
            // The header still claims the whole sound.
            {"truncated",
             [&](const std::string& path) {
                 std::ofstream(path, std::ios::binary) << goodFire.substr(0, goodFire.size() / 3);
             }},
            {"text", [](const std::string& path) { std::ofstream(path) << "fire.wav: a bang, 0.3 s\n"; }},
            // A real header whose data runs on for 100 MB.
            {"huge wav",
             [&](const std::string& path) {
                 std::string header = goodFire.substr(0, 44);
                 const auto put32 = [&](std::size_t at, std::uint32_t v) {
                     for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
                 };
                 put32(4, static_cast<std::uint32_t>(kHundredMb - 8));
                 put32(40, static_cast<std::uint32_t>(kHundredMb - 44));
                 std::ofstream(path, std::ios::binary) << header;
                 std::filesystem::resize_file(path, kHundredMb);
             }},
            {"huge junk",
             [&](const std::string& path) {
                 std::string block(1u << 20, '\0');
                 std::uint32_t x = 12345;
                 for (char& c : block) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
                 std::ofstream out(path, std::ios::binary);
                 for (std::uintmax_t n = 0; n < kHundredMb; n += block.size()) out << block;
             }},
            {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            const std::string fire = (dir.path() + "/fire.wav").toStdString();
            c.make(fire);
            QVERIFY(QFile::copy(built + "/applause.wav", dir.filePath("applause.wav")));
            RealVoices voices;
            Sounds sounds(dir.path(), voices.factory());

            // A drop timer's worth of ticks, each one asking for the broken
            // sound, the first one loading both.
            QElapsedTimer clock;
            qint64 last = -1, longestGap = 0;
            int ticks = 0;
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                const qint64 now = clock.elapsed();
                if (last >= 0) longestGap = std::max(longestGap, now - last);
                last = now;
                if (ticks++ == 0) sounds.preload();
                sounds.play("fire.wav");
            });
            clock.start();
            timer.start(10);
            QTest::qWait(600);
            Voice* applause = voices.made["applause.wav"];
            QVERIFY2(applause != nullptr, c.name);
            QTRY_VERIFY2_WITH_TIMEOUT(applause->ready(), c.name, kPatience);
            QTest::qWait(100);
            timer.stop();
            QVERIFY2(longestGap < 1000,
                     qPrintable(QStringLiteral("%1: a tick waited %2 ms").arg(c.name).arg(longestGap)));
            // Qt never gets the file: an unfinished one would keep its loader
            // busy, and the program's exit waiting on it, for ever.
            QVERIFY2(voices.made.count("fire.wav") == 0, c.name);
            sounds.play("applause.wav");
            QVERIFY2(applause->playing(), c.name);

            // Mended, the file plays at the next row.
            std::filesystem::remove(fire);
            QVERIFY(QFile::copy(built + "/fire.wav", dir.filePath("fire.wav")));
            sounds.play("fire.wav");
            Voice* mended = voices.made["fire.wav"];
            QVERIFY2(mended != nullptr, c.name);
            QTRY_VERIFY2_WITH_TIMEOUT(mended->ready(), c.name, kPatience);
            sounds.play("fire.wav");
            QVERIFY2(mended->playing(), c.name);
        }  // and letting the sounds go does not wait on Qt's loader
    }
};

int main(int argc, char** argv) {
    // The pieces come from a fixed seed, so that every run plays the same
    // games (QUELLON_SEED=N for others).
    if (qEnvironmentVariableIsEmpty("QUELLON_SEED")) qputenv("QUELLON_SEED", "20261225");
    QApplication app(argc, argv);
    setVoiceModuleFolder(QStringLiteral(QUELLON_VOICE_DIR));  // the real voices live beside the game, not the test
    int status = 0;
    {
        PlatformTest platform;
        status |= QTest::qExec(&platform, argc, argv);
    }
    {
        WindowTest window;
        status |= QTest::qExec(&window, argc, argv);
    }
    return status;
}

#include "window_test.moc"
