#include "qt/board_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "qt/layout.h"
#include "qt/trace.h"

namespace quellon {
namespace {

// A cell with a one-pixel border; a neighbour's border covers the shared line.
void paintCell(QPainter& painter, const layout::Rect& r, const QColor& fill) {
    painter.fillRect(r.x, r.y, r.width, r.height, Qt::black);
    painter.fillRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2, fill);
}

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
    const auto mark = [this](const layout::Rect& r) { update(r.x, r.y, r.width, r.height); };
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
        case Colour::Red: return QColor(255, 0, 0);
        case Colour::LightGrey: return QColor(192, 192, 192);
        case Colour::Face: break;
    }
    return palette().color(QPalette::Button);
}

void BoardView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& dirty = event->region();
    painter.setClipRegion(dirty);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < kColumns * kVisibleRows; ++i) {
        const layout::Rect r = layout::boardCell(i);
        if (dirty.intersects(QRect(r.x, r.y, r.width, r.height)))
            paintCell(painter, r, colourOf(state_.board.colour(i)));
    }
    for (int i = 0; i < kPreviewCells; ++i) {
        const layout::Rect r = layout::previewCell(i);
        if (dirty.intersects(QRect(r.x, r.y, r.width, r.height))) {
            paintCell(painter, r, colourOf(state_.preview[static_cast<std::size_t>(i)]));
        }
    }
    painter.end();
    trace::event("painted");
}

}  // namespace quellon
