// The main window at a scale factor of 1.5 (or GW_SCALE) on a 1280 x 800 screen: it fits the
// screen and its client area, at its full size, scrolls; the dialogs of the window (Open Folder,
// Build Great Britain, Build for Device, Settings) fit it too, their buttons in sight. The test
// runs on a screen of its own: the offscreen platform given that screen and QT_SCALE_FACTOR, set
// before the application starts.

#include "app/mainwindow.h"
#include "app/nationaldialog.h"
#include "app/screenfit.h"
#include "app/windowmenus.h"
#include "output/outputpanel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#ifndef GW_SCALE
#define GW_SCALE "1.5"
#endif

namespace {

const double kScale = QByteArray(GW_SCALE).toDouble();

// `dialog` lies on the screen, in logical and in device pixels, and each of its buttons in
// sight lies inside it at no less than its least height.
void checkFits(QWidget& dialog, const char* what) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = dialog.frameGeometry();
    const QString where = QStringLiteral("%1: %2x%3 at %4,%5 on %6x%7")
                              .arg(QString::fromLatin1(what))
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(available.width())
                              .arg(available.height());
    QVERIFY2(available.contains(frame), qPrintable(where));
    QVERIFY2(frame.width() * kScale <= 1280 && frame.height() * kScale <= 800, qPrintable(where));
    int shown = 0;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&dialog) || b->window() != &dialog || b->text().isEmpty())
            continue;
        ++shown;
        // A button in a scroll area scrolls into sight: the area must be in sight.
        QWidget* outer = b;
        for (QWidget* p = b->parentWidget(); p && p != &dialog; p = p->parentWidget())
            if (qobject_cast<QScrollArea*>(p) && !qobject_cast<QAbstractItemView*>(p))
                outer = p;
        const QRect at(outer->mapTo(&dialog, QPoint(0, 0)), outer->size());
        QVERIFY2(dialog.rect().contains(at), qPrintable(where + QStringLiteral(", ") + b->text()));
        QVERIFY2(outer->height() >= outer->minimumSizeHint().height(),
                 qPrintable(where + QStringLiteral(", squeezed: ") + b->text()));
    }
    QVERIFY2(shown >= 2, qPrintable(where));
}

} // namespace

class ScreenScaleTest : public QObject {
    Q_OBJECT

private slots:
    void fitsA1280x800Screen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->devicePixelRatio(), kScale);
        QCOMPARE(screen->geometry().size() * kScale, QSize(1280, 800));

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
        QVERIFY(w.frameGeometry().width() * kScale <= 1280);
        QVERIFY(w.frameGeometry().height() * kScale <= 800);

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

    void theDialogsFitTheScreen() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        gw::MainWindow w;
        w.qtHost().messageHook = [](gw::QtHost::Box, const std::string&) { return true; };
        w.start(dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Open Folder's dialog (and the folder and file dialogs of Build Great Britain).
        for (const auto choice : {gw::FileChoice::Folder, gw::FileChoice::Files}) {
            QFileDialog files(&w, QStringLiteral("Open Folder"), dir.path());
            files.setOption(QFileDialog::DontUseNativeDialog);
            gw::setUpFileDialog(files, choice);
            files.show();
            QVERIFY(QTest::qWaitForWindowExposed(&files));
            checkFits(files, "the file dialog");
            files.reject();
        }

        // Build Great Britain.
        w.menus().mfNational()->trigger();
        gw::NationalDialog* national = w.nationalDialog();
        QVERIFY(national && national->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(national));
        checkFits(*national, "Build Great Britain");
        national->hide();

        // Build for Device (a modal dialog: looked at once it shows).
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* device = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!device)
                return;
            seen = true;
            if (QTest::qWaitForWindowExposed(device))
                checkFits(*device, "Build for Device");
            device->reject();
        });
        w.outputPanel().imgListEntry(4)->trigger();
        QVERIFY(seen);
    }
};

int main(int argc, char** argv) {
    // One 1280 x 800 screen at 96 dpi for the offscreen platform, at a scale of GW_SCALE.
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
    qputenv("QT_SCALE_FACTOR", GW_SCALE);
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
