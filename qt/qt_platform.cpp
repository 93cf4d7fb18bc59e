#include "qt/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QIconEngine>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QString>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "game/seed.h"
#include "highscore/places.h"
#include "highscore/store.h"
#include "qt/game_font.h"
#include "qt/qt_text.h"
#include "qt/sounds.h"

namespace quellon {
namespace {

std::uint64_t seed() {
    const char* fixed = std::getenv("QUELLON_SEED");
    if (fixed != nullptr) {
        if (const auto s = seedFromText(fixed)) return *s;
        std::cerr << "quellon: QUELLON_SEED is not a whole number; seeding from the clock\n";
    }
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// A question that only its buttons answer, Yes or No (or their keys): Escape
// and the close box would otherwise answer No, and on the lose question No
// ends the program.
class QuestionBox final : public QMessageBox {
public:
    explicit QuestionBox(QWidget* parent) : QMessageBox(parent) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (clickedButton() == nullptr) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// The information icon, drawn at whatever size is asked for: the styles'
// own is a 32-pixel picture, which a 2x screen shows blurred.
class InformationIcon final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal s = std::min(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - s) / 2, rect.y() + (rect.height() - s) / 2, s, s);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0, 0, 128), s / 16));
        painter->setBrush(QColor(0, 0, 255));
        painter->drawEllipse(box.adjusted(s / 16, s / 16, -s / 16, -s / 16));
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        const qreal mid = box.center().x();
        painter->drawEllipse(QPointF(mid, box.top() + 0.29 * s), 0.08 * s, 0.08 * s);
        painter->drawRect(QRectF(mid - 0.07 * s, box.top() + 0.43 * s, 0.14 * s, 0.34 * s));
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new InformationIcon; }
};

// The style of the game's boxes: the application's, with that icon.
class BoxStyle final : public QProxyStyle {
public:
    BoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        if (which == SP_MessageBoxInformation) return QIcon(new InformationIcon);
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// Some styles put discs, ticks and crosses on a box's buttons; the game's
// boxes show words only.
void plainButtons(QWidget* box) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) b->setIcon(QIcon());
}

// The name box builds its controls only when it first shows.
class NameBox final : public QInputDialog {
public:
    using QInputDialog::QInputDialog;

protected:
    void showEvent(QShowEvent* event) override {
        plainButtons(this);
        if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetFixedSize);
        QInputDialog::showEvent(event);
    }
};

}  // namespace

QtPlatform::QtPlatform(QWidget* window, std::filesystem::path folder, Sounds& sounds, BoxHook boxOpen)
    : window_(window),
      folder_(std::move(folder)),
      userFolder_(gamefile::userFolder()),
      sounds_(sounds),
      boxOpen_(std::move(boxOpen)),
      generator_(seed()) {}

template <typename Show>
auto QtPlatform::modal(Show show) {
    if (boxOpen_) boxOpen_(true);
    auto result = show();
    if (boxOpen_) boxOpen_(false);
    return result;
}

Answer QtPlatform::messageBox(const MessageBox& box) {
    return modal([&] {
        BoxStyle style;  // outlives the box
        const std::unique_ptr<QMessageBox> made = box.buttons == Buttons::Ok ? std::make_unique<QMessageBox>(window_)
                                                                             : std::make_unique<QuestionBox>(window_);
        QMessageBox& dialog = *made;
        dialog.setStyle(&style);
        dialog.setFont(songFont(9, window_ != nullptr ? window_->screen() : nullptr));
        dialog.setWindowTitle(fromUtf8(box.title));
        dialog.setTextFormat(Qt::PlainText);
        dialog.setText(fromUtf8(box.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        dialog.setIcon(box.icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
        if (box.buttons == Buttons::Ok) {
            dialog.setStandardButtons(QMessageBox::Ok);
            plainButtons(&dialog);
            dialog.exec();
            return Answer::Ok;
        }
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        dialog.setDefaultButton(QMessageBox::Yes);
        plainButtons(&dialog);
        dialog.exec();
        return dialog.clickedButton() == dialog.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
    });
}

std::optional<std::string> QtPlatform::inputBox(std::string_view prompt) {
    return modal([&]() -> std::optional<std::string> {
        NameBox dialog(window_);
        dialog.setFont(songFont(9, window_ != nullptr ? window_->screen() : nullptr));
        dialog.setWindowTitle(window_ != nullptr ? window_->windowTitle() : QStringLiteral("Quellon"));
        dialog.setLabelText(fromUtf8(prompt));
        dialog.setInputMode(QInputDialog::TextInput);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue().toStdString();
    });
}

void QtPlatform::playSound(std::string_view fileName) { sounds_.play(fileName); }

double QtPlatform::randomFraction() { return fractionFrom(generator_()); }

HighScore QtPlatform::loadHighScore() { return highscore::read(gamefile::places(folder_, userFolder_).load); }

SaveOutcome QtPlatform::saveHighScore(const HighScore& record) {
    const highscore::SaveResult saved = gamefile::save(gamefile::places(folder_, userFolder_), record);
    if (!saved.ok) {
        std::cerr << "quellon: " << saved.error << '\n';
        return SaveOutcome::Failed;
    }
    // Another copy's higher record stays; this window's labels stay too.
    return saved.kept ? SaveOutcome::Kept : SaveOutcome::Written;
}

// The window repaints from the rebuilt state at the end of the event.
void QtPlatform::windowRebuilt() {}

// The window stops its timers and closes once the engine has ended.
void QtPlatform::endProgram() {}

}  // namespace quellon
