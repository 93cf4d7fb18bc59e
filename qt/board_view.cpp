#include "qt/board_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "qt/layout.h"
#include "driver/trace.h"

namespace quellon {
namespace {

// One cell in device pixels: its lines fall on whole device pixels, one
// width at every scale, and a neighbour's lines overlap its own exactly.
struct DeviceCell {
    QRect outer;  // lines included
    int line;
};

DeviceCell onDevice(const layout::Rect& r, qreal dpr) {
    const int line = std::max(1, qRound(dpr));
    const int left = qRound(r.x * dpr);
    const int top = qRound(r.y * dpr);
    // The far lines start where the neighbours' near lines do.
    const int right = qRound((r.x + r.width - 1) * dpr) + line;
    const int bottom = qRound((r.y + r.height - 1) * dpr) + line;
    return {QRect(left, top, right - left, bottom - top), line};
}

// A cell with its border; a neighbour's border covers the shared line.
void paintCell(QPainter& painter, const DeviceCell& cell, const QColor& fill, const QColor& border = Qt::black) {
    painter.fillRect(cell.outer, border);
    painter.fillRect(cell.outer.adjusted(cell.line, cell.line, -cell.line, -cell.line), fill);
}

// The widget's area that a cell's paint touches, with a pixel to spare for
// the rounding at fractional scales.
QRect touched(const layout::Rect& r) { return QRect(r.x, r.y, r.width, r.height).adjusted(-1, -1, 1, 1); }

}  // namespace

BoardView::BoardView(const GameState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The first paint covers the whole board; from then on only changes count.
    for (int i = 0; i < kColumns * kVisibleRows; ++i) boardShown_[static_cast<std::size_t>(i)] = state_.board.colour(i);
    previewShown_ = state_.preview;
}

void BoardView::refresh() {
    const auto mark = [this](const layout::Rect& r) { update(touched(r)); };
    for (int i = 0; i < kColumns * kVisibleRows; ++i) {
        Colour& shown = boardShown_[static_cast<std::size_t>(i)];
        if (shown != state_.board.colour(i)) {
            shown = state_.board.colour(i);
            mark(layout::boardCell(i));
        }
    }
    for (std::size_t i = 0; i < previewShown_.size(); ++i) {
        if (previewShown_[i] != state_.preview[i]) {
            previewShown_[i] = state_.preview[i];
            mark(layout::previewCell(static_cast<int>(i)));
        }
    }
}

void BoardView::changeEvent(QEvent* event) {
    // The face colour comes from the palette.
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

QColor BoardView::colourOf(Colour colour) const {
    switch (colour) {
        case Colour::Red: return QColor(QRgb{form::kRed});
        case Colour::LightGrey: return QColor(QRgb{form::kLightGrey});
        case Colour::Face: break;
    }
    return palette().color(QPalette::Button);
}

void BoardView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& dirty = event->region();
    painter.setClipRegion(dirty);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // From here on in device pixels.
    const qreal dpr = devicePixelRatioF();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    for (int i = 0; i < kColumns * kVisibleRows; ++i) {
        const layout::Rect r = layout::boardCell(i);
        if (dirty.intersects(touched(r))) paintCell(painter, onDevice(r, dpr), colourOf(state_.board.colour(i)));
    }
    for (int i = 0; i < kPreviewCells; ++i) {
        const layout::Rect r = layout::previewCell(i);
        if (dirty.intersects(touched(r)))
            paintCell(painter, onDevice(r, dpr), colourOf(state_.preview[static_cast<std::size_t>(i)]));
    }
    // The score's box, under its label, with lines as the cells have them.
    if (const layout::Rect score = layout::pixels(form::kScore); dirty.intersects(touched(score))) {
        paintCell(painter, onDevice(score, dpr), palette().color(QPalette::Window),
                  palette().color(QPalette::WindowText));
    }
    painter.end();
    trace::event("painted");
}

}  // namespace quellon
