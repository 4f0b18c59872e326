// The manual's screenshots: the real main window, driven as a user would drive it, each picture
// grabbed from the widgets (QWidget::grab; an open menu or dialog is painted over the window at
// its place). A small sample shapefile is made on the fly.
//
// Usage: gw_manual_shots OUT_DIR APP_DIR   (APP_DIR: a fresh program folder, with presets and
// system/proj copied in by tools/make-manual-screenshots.sh)

#include "app/mainwindow.h"
#include "app/nationaldialog.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/windowguides.h"
#include "app/windowmenus.h"
#include "common/tempdir.h"
#include "grid/gridtables.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "shape/fixtures.h"
#include "shape/osfixtures.h"
#include "widgets/folderlist.h"
#include "widgets/tilelabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using gw::MainWindow;
using gw::QtHost;

QString outDir;
int failures = 0;

void say(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void save(const QPixmap& pixmap, const QString& name) {
    const QString path = QDir(outDir).filePath(name);
    if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
        say(QStringLiteral("cannot write ") + path);
        ++failures;
        return;
    }
    say(QStringLiteral("wrote ") + path);
}

void settle(int ms = 300) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

// Waits until the window's job (a conversion, a correction pass, mkgmap) has ended: a command
// clicked while one runs is refused as busy.
void waitForWork(MainWindow& w) {
    for (int waited = 0; w.workRunning() && waited < 180000; waited += 50)
        QTest::qWait(50);
    if (w.workRunning()) {
        say(QStringLiteral("the window's work did not end"));
        ++failures;
    }
    settle();
}

// The window with an open popup (a menu) painted over it at its place.
QPixmap windowWith(MainWindow& w, QWidget* popup) {
    QPixmap shot = w.grab();
    if (popup && popup->isVisible()) {
        QPainter p(&shot);
        p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - w.mapToGlobal(QPoint(0, 0)), popup->grab());
    }
    return shot;
}

// Runs `act` on the next modal dialog when it shows (its exec() blocks the caller).
void onNextModal(std::function<void(QDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Land cover south-west of Basingstoke (tile SU55): woods, water, scrub and buildings, in
// longitude and latitude as a converted OS file would give them.
std::filesystem::path makeSample(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    gw::test::ShpFile shp;
    shp.box = {-1.27, 51.26, -1.16, 51.33};
    std::mt19937 rnd(26);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::vector<std::string> kinds = {"Woodland", "Water", "Scrubland", "Building"};
    std::vector<std::string> classes;
    for (int i = 0; i < 90; ++i) {
        const std::size_t kind = static_cast<std::size_t>(u(rnd) * 4) % 4;
        const double cx = -1.26 + u(rnd) * 0.09;
        const double cy = 51.265 + u(rnd) * 0.06;
        const double r = kind == 3 ? 0.0008 + u(rnd) * 0.001 : 0.002 + u(rnd) * 0.004;
        std::vector<gw::XY> ring;
        const int corners = kind == 3 ? 4 : 9;
        for (int k = 0; k < corners; ++k) {
            const double a = 2 * M_PI * k / corners + (kind == 3 ? M_PI / 4 : 0);
            const double rr = kind == 3 ? r : r * (0.7 + 0.5 * u(rnd));
            ring.push_back({cx + rr * std::cos(a) * 1.6, cy + rr * std::sin(a)});
        }
        ring.push_back(ring.front());
        std::reverse(ring.begin(), ring.end()); // outer rings clockwise
        shp.addPoly({ring});
        classes.push_back(kinds[kind]);
    }
    const auto shpPath = folder / "SU55_landcover.shp";
    gw::test::writeBytes(shpPath, shp.bytes());
    gw::test::writeClassTable(folder / "SU55_landcover.dbf", classes);
    return shpPath;
}

void pickRegionAndTile(MainWindow& w, const char* region, int tile) {
    QTreeWidget* list = w.tilePicker().regionList();
    QTreeWidgetItem* item = list->topLevelItem(gw::regionIndex(region) - 1);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTest::mousePress(w.tilePicker().tileLabel(static_cast<std::size_t>(tile)), Qt::LeftButton);
    QTest::mouseRelease(w.tilePicker().tileLabel(static_cast<std::size_t>(tile)), Qt::LeftButton);
    settle();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gw_manual_shots OUT_DIR APP_DIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    const QString appDir = QString::fromLocal8Bit(argv[2]);
    const std::filesystem::path data = std::filesystem::path(appDir.toStdString()) / "data";
    const std::filesystem::path sample = makeSample(data / "SU55");

    std::vector<std::string> boxes;
    MainWindow w;
    w.qtHost().messageHook = [&boxes](QtHost::Box, const std::string& text) {
        boxes.push_back(text);
        say(QStringLiteral("message: ") + QString::fromStdString(text));
        return true; // yes to every question
    };
    w.start(appDir);
    gw::addWindowGuides(w);
    w.move(0, 0);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    QApplication::setActiveWindow(&w);
    settle(800);

    // The first start: the hint in the status bar.
    save(w.grab(), QStringLiteral("start.png"));

    // The File menu.
    w.menus().fileMenu()->popup(w.menus().mapToGlobal(
        w.menus().actionGeometry(w.menus().fileMenu()->menuAction()).bottomLeft()));
    settle();
    save(windowWith(w, w.menus().fileMenu()), QStringLiteral("file-menu.png"));
    w.menus().fileMenu()->hide();

    // 1. A shapefile opened: converted, its classes and attributes listed, the map drawn.
    w.openFile(QString::fromStdString(sample.string()));
    waitForWork(w);
    settle(700);
    save(w.grab(), QStringLiteral("step1-open.png"));

    // The preview zoomed around a point of it (three wheel notches).
    gw::PreviewBox& preview = w.source().preview();
    const QPointF at(preview.width() * 0.45, preview.height() * 0.5);
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(at, preview.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&preview, &wheel);
        settle(400);
    }
    save(w.grab(), QStringLiteral("step1-zoom.png"));

    // 2. Region SU, tile 55; the Datum button fills in the tile's correction.
    pickRegionAndTile(w, "SU", 55);
    if (auto* datum = w.findChild<QPushButton*>(QStringLiteral("cmdDatum")))
        datum->click();
    waitForWork(w);
    settle(500);
    save(w.grab(), QStringLiteral("step2-tile.png"));
    w.tilePicker().saveButton()->click(); // Save: the tile keeps the datum shift
    waitForWork(w);

    // The Preferences menu: Settings, Fill Every Tile, Show Tile Errors, Exact Datum, Presets.
    w.menus().preferencesMenu()->popup(w.menus().mapToGlobal(
        w.menus().actionGeometry(w.menus().preferencesMenu()->menuAction()).bottomLeft()));
    settle();
    save(windowWith(w, w.menus().preferencesMenu()), QStringLiteral("prefs-menu.png"));
    w.menus().preferencesMenu()->hide();

    // Show Tile Errors: the tiles coloured by how far their corrections lie from the datum. A
    // fresh program folder holds no correction for region SU (its tiles would keep their land
    // colour): SU55 keeps the datum shift (within 2 m), SU45 one about 11 m off and SU65 one
    // about 110 m off.
    const struct {
        int tile;
        double latOff;
    } stored[] = {{45, 0.0001}, {65, 0.001}, {55, 0.0}};
    for (const auto& s : stored) {
        pickRegionAndTile(w, "SU", s.tile);
        if (auto* datum = w.findChild<QPushButton*>(QStringLiteral("cmdDatum")))
            datum->click();
        waitForWork(w);
        QLineEdit* lat = w.tilePicker().coordinateBox(0);
        lat->setText(QString::number(lat->text().toDouble() + s.latOff, 'f', 6));
        w.tilePicker().saveButton()->click(); // Save
        waitForWork(w);
        say(QStringLiteral("SU%1 stored: lat %2").arg(s.tile).arg(lat->text()));
    }
    if (auto* errors = w.findChild<QAction*>(QStringLiteral("mprErrors")))
        errors->trigger();
    settle(800);
    save(w.grab(), QStringLiteral("tile-errors.png"));
    if (auto* errors = w.findChild<QAction*>(QStringLiteral("mprErrors")))
        errors->trigger(); // off again

    // 3. Check Correction (the KML goes to the desktop's viewer), then Apply Correction.
    w.tilePicker().checkButton()->click();
    waitForWork(w);
    w.outputPanel().setTarget(QString::fromStdString((data / "SU55 corrected.mp").string()));
    w.outputPanel().applyButton()->click();
    waitForWork(w);
    settle(500);
    save(w.grab(), QStringLiteral("step3-apply.png"));

    // 4. Create IMG with Debian's mkgmap; the IMG list's menu open on the new map.
    w.outputPanel().setMapNumber(QStringLiteral("11110000"));
    w.outputPanel().createImgButton()->click();
    waitForWork(w); // mkgmap
    settle(500);
    gw::ImgFileList* list = w.outputPanel().imgList();
    list->setFocus();
    if (list->count() > 0)
        list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Menu);
    settle();
    save(windowWith(w, w.outputPanel().imgListMenu()), QStringLiteral("step4-img.png"));
    w.outputPanel().imgListMenu()->hide();

    // Build for Device: the dialog after a build.
    onNextModal([](QDialog* dialog) {
        if (auto* build = dialog->findChild<QAbstractButton*>(QStringLiteral("buildForDevice")))
            build->click();
        // The build runs beside the dialog, its button off until mkgmap has ended.
        auto* again = dialog->findChild<QAbstractButton*>(QStringLiteral("buildForDevice"));
        for (int waited = 0; again && !again->isEnabled() && waited < 180000; waited += 50)
            QTest::qWait(50);
        settle(800);
        save(dialog->grab(), QStringLiteral("device.png"));
        dialog->reject();
    });
    w.outputPanel().imgListEntry(4)->trigger();
    settle();

    // File > Build Great Britain...: two small OS-like tiles (OS OpenMap Local of SU and TQ)
    // built into one device map, the dialog with its line per tile and the summary.
    const std::filesystem::path os = data / "OS OpenMap Local";
    std::filesystem::create_directories(os);
    gw::test::writeOmlRoads(os);
    gw::test::writeOmlAreasAndPlaces(os);
    gw::test::writeSquareRoads(os, "TQ", 500000, 100000);
    w.menus().mfNational()->trigger();
    settle();
    if (gw::NationalDialog* national = w.nationalDialog()) {
        gw::NationalDialogValues v = national->values();
        v.sources = {os.string()};
        national->setValues(v);
        national->move(40, 40);
        national->build();
        waitForWork(w);
        settle(800);
        if (!national->lastResult().ok) {
            say(QStringLiteral("the Great Britain build failed: ") +
                national->log()->toPlainText());
            ++failures;
        }
        save(national->grab(), QStringLiteral("national.png"));
        national->hide();
    } else {
        say(QStringLiteral("no Build Great Britain dialog"));
        ++failures;
    }

    for (const std::string& b : boxes)
        if (b.find("not built") != std::string::npos || b.find("cannot") != std::string::npos)
            ++failures;
    w.hide();
    return failures == 0 ? 0 : 1;
}
