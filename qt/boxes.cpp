#include "qt/boxes.h"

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
#include <QStyleFactory>

#include <algorithm>
#include <utility>

#include "qt/game_font.h"
#include "qt/qt_text.h"

namespace quellon {
namespace {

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

// The name box builds its controls only when it first shows. Only its own
// Cancel (or Escape) refuses the name: closed any other way (the window
// manager's close, say), it takes the text typed so far, as the end of the
// session does.
class NameBox final : public QInputDialog {
public:
    using QInputDialog::QInputDialog;

protected:
    void showEvent(QShowEvent* event) override {
        plainButtons(this);
        if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetFixedSize);
        QInputDialog::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (isVisible()) accept();
        event->accept();
    }
};

// Window-modal on `window`, in the game's face; once it has closed, `answer`
// reads it and the box goes.
template <typename Dialog, typename Answered>
Dialog* opened(Dialog* dialog, QWidget* window, Answered answer) {
    dialog->setFont(songFont(9, window != nullptr ? window->screen() : nullptr));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        dialog->deleteLater();
        answer(*dialog, result);
    });
    dialog->open();
    return dialog;
}

}  // namespace

QDialog* openMessageBox(QWidget* window, const MessageBox& box, std::function<void(Answer)> answered) {
    const bool question = box.buttons == Buttons::YesNo;
    QMessageBox* dialog = question ? new QuestionBox(window) : new QMessageBox(window);
    // Its style lives as long as it does; the box's children are gone by
    // the time it says it is destroyed.
    auto* style = new BoxStyle;
    dialog->setStyle(style);
    QObject::connect(dialog, &QObject::destroyed, [style] { delete style; });
    dialog->setWindowTitle(fromUtf8(box.title));
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(fromUtf8(box.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    dialog->setIcon(box.icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
    dialog->setStandardButtons(question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    if (question) dialog->setDefaultButton(QMessageBox::Yes);
    plainButtons(dialog);
    // A question closed any other way than by Yes (a window destroyed under
    // it) answers No.
    return opened(dialog, window, [question, answered = std::move(answered)](QMessageBox& done, int) {
        const bool yes = done.clickedButton() == done.button(QMessageBox::Yes);
        answered(!question ? Answer::Ok : yes ? Answer::Yes : Answer::No);
    });
}

QDialog* openNameBox(QWidget* window, std::string_view prompt,
                     std::function<void(std::optional<std::string>)> answered) {
    auto* dialog = new NameBox(window);
    dialog->setWindowTitle(window != nullptr ? window->windowTitle() : QStringLiteral("Quellon"));
    dialog->setLabelText(fromUtf8(prompt));
    dialog->setInputMode(QInputDialog::TextInput);
    return opened(dialog, window, [answered = std::move(answered)](NameBox& done, int result) {
        answered(result == QDialog::Accepted ? std::optional(done.textValue().toStdString()) : std::nullopt);
    });
}

}  // namespace quellon
