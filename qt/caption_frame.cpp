#include "qt/caption_frame.h"

#include <QPainter>

#include "qt/layout.h"

namespace quellon {
namespace {

// The caption starts this far in from the frame's left edge, with a gap of
// face colour on either side of it in the line.
constexpr int kCaptionLeft = layout::kFrameCaptionLeft;
constexpr int kCaptionGap = 2;

}  // namespace

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

int CaptionFrame::topLine() const { return fontMetrics().height() / 2; }

void CaptionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    const int w = width();
    const int h = height();
    const int top = topLine();
    painter.fillRect(rect(), p.color(QPalette::Button));
    // Etched: a shadow line with a light line one pixel below and right of it.
    painter.setPen(p.color(QPalette::Dark));
    painter.drawRect(0, top, w - 2, h - top - 2);
    painter.setPen(p.color(QPalette::Light));
    painter.drawLine(1, top + 1, w - 3, top + 1);
    painter.drawLine(1, top + 1, 1, h - 3);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, top, w - 1, h - 1);

    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(title());
    const QRect caption(kCaptionLeft, 0, textWidth, metrics.height());
    painter.fillRect(caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0), p.color(QPalette::Button));
    painter.setPen(p.color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

}  // namespace quellon
