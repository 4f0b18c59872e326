// The main window at a scale factor of 1.5 on a 1280 x 800 screen: it fits the screen and its
// client area, at its full size, scrolls. The test runs on a screen of its own: the offscreen
// platform given that screen and QT_SCALE_FACTOR, set before the application starts.

#include "app/mainwindow.h"
#include "app/screenfit.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

class ScreenScaleTest : public QObject {
    Q_OBJECT

private slots:
    void fitsA1280x800ScreenAt150Percent() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->devicePixelRatio(), 1.5);
        QCOMPARE(screen->geometry().size() * 1.5, QSize(1280, 800));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        gw::MainWindow w;
        w.qtHost().messageHook = [](gw::QtHost::Box, const std::string&) { return true; };
        w.start(dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        const QRect available = screen->availableGeometry();
        QVERIFY2(available.contains(w.frameGeometry()),
                 qPrintable(QStringLiteral("window %1x%2, screen %3x%4")
                                .arg(w.frameGeometry().width())
                                .arg(w.frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        // In device pixels the window is no larger than the screen.
        QVERIFY(w.frameGeometry().width() * 1.5 <= 1280);
        QVERIFY(w.frameGeometry().height() * 1.5 <= 800);

        // The client area keeps its layout and scrolls to its far corner.
        auto* client = w.findChild<QWidget*>(QStringLiteral("client"));
        auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("clientScroll"));
        QVERIFY(client && scroll);
        QCOMPARE(client->size(), QSize(916, 490));
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QPoint corner = client->mapTo(scroll->viewport(), QPoint(916, 490));
        QCOMPARE(corner, QPoint(scroll->viewport()->width(), scroll->viewport()->height()));
    }
};

int main(int argc, char** argv) {
    // One 1280 x 800 screen at 96 dpi for the offscreen platform, at a scale of 1.5.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("gridwell-screen-" + std::to_string(QCoreApplication::applicationPid()) + ".json");
    {
        std::ofstream out(config);
        out << R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1280, "height": 800,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", config.string().c_str());
            return 1;
        }
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
    qputenv("QT_SCALE_FACTOR", "1.5");
    int result = 1;
    {
        QApplication app(argc, argv);
        ScreenScaleTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    std::error_code ec;
    std::filesystem::remove(config, ec);
    return result;
}

#include "screenscale_test.moc"
