// Paints the board's twenty visible rows and the preview from the engine's
// state; the frames and the score label sit on it as children.
#pragma once

#include <QColor>
#include <QWidget>

#include "game/state.h"

namespace quellon {

class BoardView final : public QWidget {
public:
    BoardView(const GameState& state, QWidget* parent);

    QColor colourOf(Colour colour) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const GameState& state_;
};

}  // namespace quellon
