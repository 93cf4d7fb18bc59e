/*
 * Paints the board and the preview cells from the game state, taking positions from the layout
 * functions and colours from colourOf(). Each paint starts from a plain background and is clipped
 * to the region Qt asks for.
 */
#include "shell/board_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "shell/layout.h"
#include "shell/trace.h"

namespace quellon {
namespace {

// A cell with a one-pixel border; a neighbour's border covers the shared line.
void paintCell(QPainter& painter, const layout::Rect& r, const QColor& fill) {
    painter.fillRect(r.x, r.y, r.width, r.height, Qt::black);
    // A cell 20 pixels wide and high keeps an 18 by 18 fill inside its border.
    painter.fillRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2, fill);
}

}  // namespace

BoardView::BoardView(const GameState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the widget first, so paintEvent has to cover every pixel of the region
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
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
        if (dirty.intersects(QRect(r.x, r.y, r.width, r.height))) paintCell(painter, r, colourOf(state_.board.colour(i)));
    }
    for (int i = 0; i < kPreviewCells; ++i) {
        paintCell(painter, layout::previewCell(i), colourOf(state_.preview[static_cast<std::size_t>(i)]));
    }
    // Ended by hand so that the trace line comes after the painter has finished.
    painter.end();
    trace::event("painted");
}

}  // namespace quellon
