#include "qt/caption_frame.h"

#include <QPainter>

#include <algorithm>

#include "qt/layout.h"

namespace quellon {

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

int CaptionFrame::topLine() const { return fontMetrics().height() / 2; }

void CaptionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::Button));

    // The lines in device pixels, each one line of the board's width, so
    // that all sides look alike at every scale: logical lines at a
    // fractional scale would round to one pixel on one side and two on the
    // other. The far lines are laid from the far edges inwards.
    const qreal dpr = devicePixelRatioF();
    const int t = std::max(1, qRound(dpr));
    const int w = static_cast<int>(width() * dpr);
    const int h = static_cast<int>(height() * dpr);
    const int top = qRound(topLine() * dpr);
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    // Etched: a shadow line with a light line one line below and right of it.
    const QColor dark = p.color(QPalette::Dark);
    painter.fillRect(0, top, w - t, t, dark);
    painter.fillRect(0, h - 2 * t, w - t, t, dark);
    painter.fillRect(0, top, t, h - t - top, dark);
    painter.fillRect(w - 2 * t, top, t, h - t - top, dark);
    const QColor light = p.color(QPalette::Light);
    painter.fillRect(t, top + t, w - 3 * t, t, light);
    painter.fillRect(t, top + t, t, h - 3 * t - top, light);
    painter.fillRect(0, h - t, w, t, light);
    painter.fillRect(w - t, top, t, h - top, light);
    painter.restore();

    // The caption breaks the line, with a gap of face colour on either side.
    constexpr int kCaptionGap = 2;
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(title());
    const QRect caption(layout::pixels(form::kFrameCaptionLeft), 0, textWidth, metrics.height());
    painter.fillRect(caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0), p.color(QPalette::Button));
    painter.setPen(p.color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

}  // namespace quellon
