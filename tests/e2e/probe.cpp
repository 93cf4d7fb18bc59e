// quellon-probe WINDOW [PNG]: grabs a window of the X display (the id that
// xdotool prints), optionally saves it, and prints what the board shows:
//   size W H
//   board-red N r,c ...   red cells of the 20 visible rows
//   preview-red N r,c ...
//   red-pixels N          red pixels anywhere in the grab (for a window
//                         that holds the game's somewhere inside, as a
//                         compositor's does)
// The client area is the bottom 268 x 320 pixels of the window, under the
// menu bar; a cell's colour is read at its centre.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <string>

namespace {

constexpr int kClientHeight = 320;
constexpr int kPitch = 16;

bool red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

void report(const QImage& image, const char* what, int left, int columns, int rows, int top) {
    std::string cells;
    int count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRgb p = image.pixel(left + kPitch * c + 8, top + kPitch * r + 8);
            if (!red(p)) continue;
            ++count;
            cells += ' ' + std::to_string(r) + ',' + std::to_string(c);
        }
    }
    std::printf("%s %d%s\n", what, count, cells.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quellon-probe WINDOW [PNG]\n");
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok) {
        std::fprintf(stderr, "quellon-probe: not a window id: %s\n", argv[1]);
        return 2;
    }
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (image.isNull() || image.height() < kClientHeight) {
        std::fprintf(stderr, "quellon-probe: cannot grab window %s\n", argv[1]);
        return 1;
    }
    if (argc > 2 && !image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "quellon-probe: cannot write %s\n", argv[2]);
        return 1;
    }
    const int top = image.height() - kClientHeight;
    std::printf("size %d %d\n", image.width(), image.height());
    report(image, "board-red", 0, 11, 20, top);
    report(image, "preview-red", 192, 4, 3, top);
    long redPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) redPixels += red(image.pixel(x, y));
    std::printf("red-pixels %ld\n", redPixels);
    return 0;
}
