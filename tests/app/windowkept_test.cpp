// What the window keeps and says: the target, the picked tile and the Preferences switches come
// back after a restart (system/gridwell.ini; the settings file keeps its bytes); a new map clears
// the readout; a command refused during work says what runs; Ctrl+Q closes during work; Check
// says when the KML viewer did not start.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/presetswitch.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/testwindow.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "grid/gridtables.h"
#include "grid/tileerrorview.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "platform/fakeshell.h"
#include "shape/fixtures.h"
#include "widgets/tilelabel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using gw::MainWindow;
using gw::QtHost;
using gw::test::writeFile;

namespace fs = std::filesystem;

namespace {

constexpr const char* kGridFile = "uk_os_OSTN15_NTv2_OSGBtoETRS.tif";

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

const QByteArray kThreeSections =
    "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n"
    "[POLYLINE]\r\nType=0x5\r\nData0=(51.00000,-1.00000),(51.1,-1.1)\r\n[END]\r\n"
    "[POLYLINE]\r\nType=0x5\r\nData0=(51.20000,-1.20000),(51.3,-1.3)\r\n[END]\r\n"
    "[POLYGON]\r\nType=0x50\r\nData0=(51.0,-1.0),(51.0,-1.2),(51.2,-1.2)\r\n[END]\r\n";

} // namespace

class WindowKeptTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> w_;
    std::vector<std::string> boxes_;
    gw::test::FakeShell* shell_ = nullptr;

    QString appFile(const QString& name) const { return QDir(dir_->path()).absoluteFilePath(name); }
    QString statusLine() const { return w_->status().panel(0)->text(); }

    // A window started over the test's program folder.
    void startWindow() {
        w_ = gw::test::startedWindow(dir_->path(), boxes_);
        auto shell = std::make_unique<gw::test::FakeShell>();
        shell_ = shell.get();
        w_->outputPanel().setShell(std::move(shell));
    }

    // Closes the window as the user does; it is gone afterwards.
    void closeWindow() {
        QSignalSpy closed(w_.get(), &MainWindow::closed);
        w_->close();
        QCOMPARE(closed.count(), 1);
        w_.reset();
    }

    void pickTile(const char* region, int tile) {
        QTreeWidget* regionList = w_->tilePicker().regionList();
        w_->tilePicker().regionClicked(regionList->topLevelItem(gw::regionIndex(region) - 1));
        w_->tilePicker().tilePressed(tile);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QString::fromLatin1(region));
        QCOMPARE(w_->tilePicker().tile(), std::optional<int>(tile));
    }

    QAction* action(const char* name) const {
        auto* a = w_->findChild<QAction*>(QString::fromLatin1(name));
        if (!a)
            qFatal("no action %s", name);
        return a;
    }

    // A polygon shapefile of `records` squares with a class table.
    QString makeShapefile(const QString& name, int records) {
        const QString folder = appFile(QStringLiteral("data"));
        QDir().mkpath(folder);
        gw::test::ShpFile shp;
        std::vector<std::string> classes;
        for (int i = 0; i < records; ++i) {
            shp.addPoly({gw::test::ring(-2.0 + 0.01 * (i % 40), 51.0 + 0.01 * (i / 40))});
            classes.push_back(i % 2 ? "Woodland" : "Water");
        }
        const QString path = folder + "/" + name + ".shp";
        writeFile(path, QByteArray::fromStdString(shp.bytes()));
        gw::test::writeClassTable((folder + "/" + name + ".dbf").toStdString(), classes);
        return path;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        boxes_.clear();
        // The datum grid where the program looks for it, for Show Tile Errors.
        const fs::path proj = fs::path(dir_->path().toStdString()) / "system" / "proj";
        fs::create_directories(proj);
        fs::copy_file(fs::path(GW_GRID_DIR) / kGridFile, proj / kGridFile);
        startWindow();
    }
    void cleanup() {
        w_.reset();
        dir_.reset();
    }

    void targetTileAndSwitchesComeBackAfterARestart() {
        const QString settings = appFile(QStringLiteral("system/dadodo.dat"));
        const QString target = appFile(QStringLiteral("out/my target.mp"));
        pickTile("SU", 55);
        w_->outputPanel().targetBox()->setText(target);
        const struct {
            const char* name;
            bool set; // the value the user chooses (each the opposite of the default)
        } switches[] = {{"mprPresets", false}, {"mprExact", true}, {"mprErrors", true}};
        for (const auto& s : switches) {
            QVERIFY2(action(s.name)->isChecked() != s.set, s.name);
            action(s.name)->trigger();
            QVERIFY2(action(s.name)->isChecked() == s.set, s.name);
        }
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());
        closeWindow();
        // The settings file (which keeps the region itself) holds none of the rest.
        const QByteArray keptSettings = readAll(settings);

        startWindow();
        QCOMPARE(w_->outputPanel().targetBox()->text(), target);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("SU"));
        QCOMPARE(w_->tilePicker().tile(), std::optional<int>(55));
        QCOMPARE(w_->state.selectedTile, 55);
        QCOMPARE(w_->tilePicker().selectionLabel(2)->text(), QStringLiteral("55"));
        for (const auto& s : switches)
            QVERIFY2(action(s.name)->isChecked() == s.set, s.name);
        QCOMPARE(w_->shape.exactDatum, true);
        QVERIFY(!w_->shape.presets); // the presets are not in use
        QVERIFY(w_->tileErrorView()->on());
        QVERIFY(statusLine().isEmpty()); // the switches' notes are not what a start says
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());

        // Back to the defaults: the settings file is as it was with them.
        for (const auto& s : switches)
            action(s.name)->trigger();
        closeWindow();
        QCOMPARE(readAll(settings), keptSettings);
        QVERIFY(!readAll(settings).contains("target"));
        QVERIFY(readAll(appFile(QStringLiteral("system/gridwell.ini"))).contains("tile=55"));
    }

    void fillEveryTileEndsWithItsSummary() {
        pickTile("SU", 55);
        action("mprErrors")->trigger(); // each picked tile's error goes to the status line
        QVERIFY(w_->tileErrorView()->on());
        const QString tip = w_->tilePicker().tileLabel(55)->toolTip();
        QVERIFY(tip.startsWith(QStringLiteral("SU55")));
        w_->menus().fillFromDatumEntry()->trigger(); // Fill Every Tile from Datum... (OK)
        gw::test::waitForJob(*w_);
        QVERIFY2(boxes_.size() == 1, "one question"); // the fill's OK/Cancel
        QVERIFY2(statusLine().startsWith(QStringLiteral("Every tile filled from the datum: ")),
                 qPrintable(statusLine()));
    }

    void aNewMapClearsTheReadout() {
        const QString map = appFile(QStringLiteral("three.mp"));
        writeFile(map, kThreeSections);
        w_->status().setPosition(-1.5, 51.25); // what the last map's readout showed
        for (auto open : {std::function<void()>([&] { w_->openFile(map); }),
                          std::function<void()>([&] { w_->openRecent(12); })}) {
            open();
            QVERIFY(w_->status().panel(1)->text().isEmpty());
            QVERIFY(w_->status().panel(2)->text().isEmpty());
            gw::test::waitForJob(*w_);
            w_->status().setPosition(-1.5, 51.25);
        }
    }

    void refusedCommandsSayWhatRunsAndCtrlQClosesDuringWork() {
        const QString shp = makeShapefile(QStringLiteral("roads"), 50);
        std::atomic<bool> release{false};
        w_->workerPace = [&release] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        w_->show();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        w_->openFile(shp);
        QVERIFY(w_->workRunning());
        const QString busy =
            QStringLiteral("Busy: the conversion is running; press STOP to stop it");
        QVERIFY(!w_->menuBar()->isEnabled());
        QCOMPARE(w_->menuBar()->toolTip(), busy);
        QTest::mouseClick(w_->source().openButton(), Qt::LeftButton); // >>
        QCOMPARE(statusLine(), busy);

        // Ctrl+Q: the job is stopped and the window closes when it has ended.
        QSignalSpy closed(w_.get(), &MainWindow::closed);
        QTest::keyClick(w_.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(w_->stopRequested.load());
        release = true;
        QVERIFY(closed.wait(60000));
        QVERIFY(!w_->workRunning());
        QVERIFY(!action("quitWhileBusy")->isEnabled()); // File > Exit has the key again
        QVERIFY(w_->menuBar()->toolTip().isEmpty());
    }

    void checkSaysWhenTheViewerDidNotStart() {
        const QString map = appFile(QStringLiteral("three.mp"));
        writeFile(map, kThreeSections);
        w_->openFile(map);
        gw::test::waitForJob(*w_);
        pickTile("SU", 55);
        w_->tilePicker().coordinateBox(0)->setText(QStringLiteral("1"));
        w_->tilePicker().coordinateBox(1)->setText(QStringLiteral("1"));
        const QString kml = appFile(QStringLiteral("fr0.kml"));
        for (const bool fails : {false, true}) {
            boxes_.clear();
            shell_->openFails = fails;
            emit w_->tilePicker().checkClicked();
            gw::test::waitForJob(*w_);
            const QString done = "Checked " + map + ": 3 sections shifted by +1.00000, +1.00000";
            QCOMPARE(statusLine(), fails
                                       ? done + ", written to " + kml + " but not shown: no program"
                                       : done + ", shown as " + kml);
            QCOMPARE(boxes_.size(), std::size_t(fails ? 1 : 0));
        }
    }
};

QTEST_MAIN(WindowKeptTest)
#include "windowkept_test.moc"
