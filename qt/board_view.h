// Paints the board's twenty visible rows and the preview from the engine's
// state, and the score's box; the frames and the score label sit on it as
// children.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>

#include "game/state.h"

namespace quellon {

class BoardView final : public QWidget {
public:
    BoardView(const GameState& state, QWidget* parent);

    QColor colourOf(Colour colour) const;

    // Schedules a repaint of the cells whose colour changed since the last
    // call: a drop step changes a handful of the 232, and the window's
    // system then copies only those to the screen.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const GameState& state_;
    std::array<Colour, kColumns * kVisibleRows> boardShown_{};
    std::array<Colour, kPreviewCells> previewShown_{};
};

}  // namespace quellon
