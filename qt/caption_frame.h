// Frame1 and Frame2: a caption standing in the top line of one etched
// rectangle, the classic group box. Drawn by hand, since Qt's styles draw a
// group box each in their own way, some as a caption above a filled panel.
#pragma once

#include <QGroupBox>

namespace quellon {

class CaptionFrame final : public QGroupBox {
public:
    CaptionFrame(const QString& caption, QWidget* parent);

    // Where the etched top line runs: at the caption's middle height.
    int topLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quellon
