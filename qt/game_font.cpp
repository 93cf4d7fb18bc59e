#include "qt/game_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cstdio>

namespace quellon {

QString gameFontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/quellon/fonts/quellon-song.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            std::fprintf(stderr, "quellon: the built-in face does not load; the system's Song faces stand in\n");
            return QString();
        }
        return families.first();
    }();
    return family;
}

QFont songFont(qreal points, const QScreen* screen) {
    QStringList families;
    if (const QString own = gameFontFamily(); !own.isEmpty()) families << own;
    // The Song face the window was drawn for, then the Song and Ming faces
    // that free systems ship.
    families << QStringLiteral("SimSun") << QStringLiteral("宋体") << QStringLiteral("AR PL UMing CN")
             << QStringLiteral("AR PL SungtiL GB") << QStringLiteral("AR PL UMing TW")
             << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("Source Han Serif SC");
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    // The face's bitmap strikes (11 to 16 pixels) are one bit deep: drawn
    // without smoothing they come out solid black, as the face was made to
    // look at these sizes. Larger, on a dense screen, the outlines are drawn,
    // and those want smoothing.
    constexpr qreal kLargestStrike = 16;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const qreal pixels =
        screen != nullptr ? points * screen->logicalDotsPerInchY() / 72 * screen->devicePixelRatio() : points * 96 / 72;
    if (pixels < kLargestStrike + 0.5) font.setStyleStrategy(QFont::NoAntialias);
    // A name's other characters come from the system's faces, whose outlines
    // would run the autohinter (megabytes of analysed outlines) if hinted.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace quellon
