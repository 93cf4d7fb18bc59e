// make_icons DIR SIZE...: writes the window's icon as DIR/NxN/apps/quellon.png
// for each size, the larger ones scaled up from the very same 32 x 32 picture
// without smoothing, so that its pixels stay sharp squares.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "assets/quellon.xpm"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    const QImage picture(quellon_xpm);
    if (picture.isNull()) {
        std::fprintf(stderr, "make_icons: the icon does not decode\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < picture.width() || size % picture.width() != 0) {
            std::fprintf(stderr, "make_icons: %s is not a multiple of %d\n", argv[i], picture.width());
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QImage scaled = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!QDir().mkpath(folder) || !scaled.save(folder + QStringLiteral("/quellon.png"), "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s/quellon.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
