// The window at a scale factor (the first argument: 1.25, 1.5, 2, ...) on
// Qt's offscreen platform: the boxes' icon is drawn at the size asked. (The
// board's lines at these scales are measured on a real X display, by
// e2e/scale.sh: what matters there is what reaches the screen.)
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "qt/main_window.h"
#include "qt/sounds.h"

using namespace quellon;

class ScaleTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    std::unique_ptr<Sounds> sounds;
    std::unique_ptr<MainWindow> window;

private slots:
    void init() {
        sounds = std::make_unique<Sounds>(folder.path(), [](const QString&) { return nullptr; });
        window = std::make_unique<MainWindow>(std::filesystem::path(folder.path().toStdString()), *sounds);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        sounds.reset();
    }

    void theInformationIconIsDrawnAtTheSizeAsked() {
        const qreal dpr = window->devicePixelRatioF();
        QSize logical, device;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            poll.stop();
            for (QLabel* label : box->findChildren<QLabel*>()) {
                const QPixmap pixmap = label->pixmap();
                if (pixmap.isNull()) continue;
                logical = pixmap.deviceIndependentSize().toSize();
                device = pixmap.size();
            }
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(5);
        QAction* about = window->findChild<QAction*>("cnoAbout");
        QVERIFY(about != nullptr);
        about->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!logical.isEmpty(), 60000);
        // As many device pixels as the screen has for its logical size: not
        // a smaller picture stretched.
        QCOMPARE(device, (QSizeF(logical) * dpr).toSize());
    }
};

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_scale_test FACTOR [QtTest options]\n");
        return 2;
    }
    qputenv("QT_SCALE_FACTOR", argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    argv[1] = argv[0];
    int qtArgc = argc - 1;
    char** qtArgv = argv + 1;
    QApplication app(qtArgc, qtArgv);
    ScaleTest test;
    return QTest::qExec(&test, qtArgc, qtArgv);
}

#include "window_scale_test.moc"
