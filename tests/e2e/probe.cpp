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
//
// quellon-probe --lines SCALE WINDOW [PNG]: the window of a game shown at
// the scale factor SCALE; prints the widths of the board's and the
// preview's lines, in device pixels, as they cross the middle of every row
// and column of cells, then those of each side of the two frames (their
// shadow and light lines) and of the score's box:
//   line-widths W:N ...   N lines W pixels wide
//   border-widths W:N ...
//
// quellon-probe --selection: prints the text of the display's PRIMARY
// selection, which a line edit of Qt takes on when text is selected in it.
//
// quellon-probe --ink X Y W H [PNG]: the screen's rectangle W x H at X, Y
// (a piece of a window manager's title bar); prints how many separate marks
// stand on its background, the commonest colour, counting columns with ink
// that lie at most 3 pixels apart as one mark:
//   ink-marks N
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// The widths of the runs of black pixels from `from` for `length` steps of `step`.
void runs(const QImage& image, QPoint from, QPoint step, int length, std::map<int, int>& widths) {
    int run = 0;
    for (int i = 0; i < length; ++i) {
        const QPoint p = from + step * i;
        const QRgb c = image.pixel(p);
        if (qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40) {
            ++run;
        } else if (run > 0) {
            ++widths[run];
            run = 0;
        }
    }
    if (run > 0) ++widths[run];
}

// The widths of the lines that a scan from outside a border to inside it
// crosses: runs of one colour that is neither the colour where the scan
// starts nor the one where it ends.
void edges(const QImage& image, QPoint from, QPoint step, int length, std::map<int, int>& widths) {
    const QRgb outside = image.pixel(from);
    const QRgb inside = image.pixel(from + step * (length - 1));
    QRgb colour = 0;
    int run = 0;
    for (int i = 0; i < length; ++i) {
        const QRgb c = image.pixel(from + step * i);
        if (run > 0 && c != colour) {
            ++widths[run];
            run = 0;
        }
        if (c == outside || c == inside) continue;
        colour = c;
        ++run;
    }
    if (run > 0) ++widths[run];
}

int lines(double scale, const QImage& image) {
    const auto at = [scale](double logical) { return static_cast<int>(std::lround(logical * scale)); };
    const int top = image.height() - at(kClientHeight);
    if (top < 0 || image.width() < at(268)) {
        std::fprintf(stderr, "quellon-probe: the window is smaller than the game's at scale %g\n", scale);
        return 1;
    }
    std::map<int, int> widths;
    for (int row = 0; row < 20; ++row) runs(image, {0, top + at(kPitch * row + 8)}, {1, 0}, at(177), widths);
    for (int column = 0; column < 11; ++column)
        runs(image, {at(kPitch * column + 8), top}, {0, 1}, at(kClientHeight) - 1, widths);
    for (int row = 0; row < 3; ++row) runs(image, {at(192), top + at(kPitch * row + 8)}, {1, 0}, at(65), widths);
    for (int column = 0; column < 4; ++column)
        runs(image, {at(192 + kPitch * column + 8), top}, {0, 1}, at(49), widths);
    std::printf("line-widths");
    for (const auto& [width, count] : widths) std::printf(" %d:%d", width, count);
    std::printf("\n");

    // Each side crossed from 2 px outside to a few pixels in, clear of the
    // captions and the labels' texts.
    std::map<int, int> borders;
    const auto side = [&](int x, int y, int dx, int dy, int length) {
        edges(image, {at(x), top + at(y)}, {dx, dy},
              std::abs(at(x + dx * length) - at(x) + at(y + dy * length) - at(y)), borders);
    };
    struct Box {
        int x, y, w, h;
    };
    for (const Box& b : {Box{184, 80, 81, 41}, Box{184, 128, 81, 41}, Box{184, 288, 73, 25}}) {
        const int inX = b.w - 10, midY = b.h / 2;
        side(b.x - 2, b.y + midY, 1, 0, 7);
        side(b.x + b.w + 1, b.y + midY, -1, 0, 7);
        side(b.x + inX, b.y - 2, 0, 1, b.h == 41 ? 14 : 6);
        side(b.x + inX, b.y + b.h + 1, 0, -1, 6);
    }
    std::printf("border-widths");
    for (const auto& [width, count] : borders) std::printf(" %d:%d", width, count);
    std::printf("\n");
    return 0;
}

// Separate marks on the rectangle's commonest colour, read column by column.
int ink(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) most = count, background = colour;
    const auto differs = [background](QRgb p) {
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                   std::abs(qBlue(p) - qBlue(background)) >
               120;
    };
    int marks = 0;
    int gap = 1000;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y) inked = differs(image.pixel(x, y));
        if (inked) {
            if (gap > 3) ++marks;
            gap = 0;
        } else {
            ++gap;
        }
    }
    std::printf("ink-marks %d\n", marks);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--selection") {
        std::printf("%s\n", QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8().constData());
        return 0;
    }
    if (argc >= 6 && std::string(argv[1]) == "--ink") {
        const QImage image =
            QGuiApplication::primaryScreen()
                ->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]))
                .toImage();
        if (image.isNull() || image.width() < 1) {
            std::fprintf(stderr, "quellon-probe: cannot grab the screen\n");
            return 1;
        }
        if (argc > 6 && !image.save(QString::fromLocal8Bit(argv[6]))) {
            std::fprintf(stderr, "quellon-probe: cannot write %s\n", argv[6]);
            return 1;
        }
        return ink(image);
    }
    double scale = 0;
    if (argc > 1 && std::string(argv[1]) == "--lines") {
        if (argc < 4 || (scale = std::atof(argv[2])) <= 0) {
            std::fprintf(stderr, "usage: quellon-probe --lines SCALE WINDOW [PNG]\n");
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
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
    if (scale > 0) return lines(scale, image);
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
