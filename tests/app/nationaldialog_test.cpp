// File > "Build Great Britain...": the dialog's values become the build's options (a table of
// good and refused values), and the build runs from the window as a job with Debian's mkgmap on
// one tiny OS-like tile: a line per tile and the summary, DIR/gmapsupp.img, the sources and
// output folder kept for the next time; another command is refused meanwhile; STOP leaves the
// output folder with whole files only and the window says it stopped; closing the window
// stops the build and closes once it has ended.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/nationaldialog.h"
#include "app/testwindow.h"
#include "app/windowguides.h"
#include "app/windowmenus.h"
#include "grid/tilepicker.h"
#include "output/imgdir.h"
#include "shape/osfixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using gw::MainWindow;
using gw::NationalDialog;
using gw::QtHost;
namespace fs = std::filesystem;

namespace {

// Copied into each test's temporary program folder by init, so the window under test reads its
// presets from there and not from the source tree.
const fs::path kShippedPresets = fs::path(GW_SOURCE_DIR) / "resources" / "presets";

// A plain substring test; the log checks below put "\n" in front of a tile's name so that the
// match has to start at the beginning of a line.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

class NationalDialogTest : public QObject {
    Q_OBJECT

private:
    // Made again for each test in init, so every test gets an empty program folder; the window is
    // destroyed before the folder in cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> w_;
    // Filled by the window that startedWindow builds with the text of each message box the window
    // shows, so a test can count the messages and read their text.
    std::vector<std::string> boxes_;

    // The temporary folder is the window's program folder; src, out, presets and system all live
    // under it.
    fs::path app() const { return fs::path(dir_->path().toStdString()); }
    // Panel 0 of the status bar, where the window writes what it is doing, what it refused and how
    // a build ended.
    QString status() const { return w_->status().panel(0)->text(); }
    // The dialog's build log as a single string, with one line per tile and a summary line at the
    // end.
    std::string log() const { return w_->nationalDialog()->log()->toPlainText().toStdString(); }
    // Looks a button up by its object name. The result is null if no button has that name, so a
    // renamed button makes the test crash instead of failing.
    QPushButton* button(const char* name) const {
        return w_->nationalDialog()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // File > Build Great Britain..., then the sources (one OS-like tile) and the output folder.
    NationalDialog& openDialog() {
        // Runs the menu entry itself, so the dialog is created and filled the way a user would get
        // it.
        w_->menus().mfNational()->trigger();
        NationalDialog* d = w_->nationalDialog();
        // qFatal aborts the whole run, because every later step would dereference the dialog.
        if (!d)
            qFatal("no dialog");
        // Starts from the dialog's current values, so whatever it took from the window (datum,
        // family id, TYP) stays, and only the sources and the output folder are replaced.
        gw::NationalDialogValues v = d->values();
        v.sources = {(app() / "src").string()};
        v.outDir = (app() / "out").string();
        d->setValues(v);
        return *d;
    }

    // The dialog's jobs kept in system/gridwell.ini.
    int keptJobs() const {
        // -1 is the fallback, and the option table below refuses a job count below zero. A result
        // of 1 therefore means a stored value, not the default.
        return gw::keptSetting(app(), QStringLiteral("national/jobs"), -1).toInt();
    }

    // Every name in the output folder that is not a whole file the build made.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        // directory_iterator throws if the out folder does not exist, so this may only be called
        // after a build has made it.
        for (const auto& e : fs::directory_iterator(app() / "out")) {
            const std::string n = e.path().filename().string();
            // Keeps 12-character names that start with '6' and end in ".img" at offset 8, such as
            // 63250704.img. gmapsupp.img is also 12 characters and ends in ".img", but it starts
            // with 'g', so it counts as a leftover.
            const bool map = n.size() == 12 && n.substr(8) == ".img" && n[0] == '6';
            // The lock file, the manifest and the tile maps are expected; any other name left in
            // the folder, including gmapsupp.img, is reported.
            if (n != ".build-lock" && n != "build-manifest.txt" && !map)
                out.push_back(n);
        }
        return out;
    }

private slots:
    void init() {
        // Qt test runs init before every test function, so each one gets a fresh program folder
        // and a fresh window.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        boxes_.clear();
        fs::create_directories(app() / "presets");
        // The shipped presets are copied, not linked, so nothing a test writes under presets can
        // reach the source tree.
        for (const auto& e : fs::directory_iterator(kShippedPresets))
            fs::copy_file(e.path(), app() / "presets" / e.path().filename());
        fs::create_directories(app() / "src");
        gw::test::writeOmlRoads(app() / "src"); // SU_Road: five roads of the SU square
        // The window is started only after src exists, so openDialog can point the dialog at a
        // folder that is already there.
        w_ = gw::test::startedWindow(dir_->path(), boxes_);
    }
    void cleanup() {
        // Waits until any build has ended before the window and the folder are destroyed.
        // Otherwise the worker could still be writing into out while the folder is deleted.
        if (w_)
            gw::test::waitForJob(*w_);
        w_.reset();
        dir_.reset();
    }

    // Checks the pure conversion from the dialog's values and the program's defaults into build
    // options. No window or build is involved.
    void valuesBecomeTheBuildsOptions() {
        const fs::path d = app();
        fs::create_directories(d / "dev" / "Garmin");
        fs::create_directories(d / "nodev");
        gw::test::writeBytes(d / "my.txt", "[_id]\r\nFID=9\r\n[end]\r\n");
        gw::test::writeBytes(d / "file", "x");
        gw::test::writeBytes(d / "dl.zip", "PK");
        gw::NationalDefaults def;
        // Each default is set to a value that can be told apart, so the first case can show which
        // of them pass straight through into the options.
        def.presetsDir = d / "presets";
        def.projPaths = {d / "proj"};
        def.mkgmapJar = "/opt/mkgmap.jar";
        def.programVersion = "gridwell-cli 0.3";
        def.device.familyId = 4000;
        def.device.familyName = "Mine";
        def.device.typPath = (d / "old.typ").string();
        def.correction = {"0.0012", "-0.0015"};
        // Gives every case a new set of values with one source and one output folder, so a change
        // made by one case never carries over into the next.
        const auto base = [&] {
            gw::NationalDialogValues v;
            v.sources = {(d / "src").string()};
            v.outDir = (d / "out").string();
            return v;
        };
        using Check = std::function<void(const gw::NationalBuildOptions&)>;
        // When problem is empty the options must be accepted and check runs on them. When it is
        // not empty, check is left as an empty std::function, which must never be called.
        const struct {
            const char* what;
            std::function<void(gw::NationalDialogValues&)> change;
            std::string problem; // "" for none
            Check check;
        } cases[] = {
            {"a folder, the exact datum, Gridwell's TYP", [](auto&) {}, "",
             [&](const gw::NationalBuildOptions& o) {
                 QCOMPARE(o.sources, std::vector<fs::path>{d / "src"});
                 QCOMPARE(o.outDir, d / "out");
                 QVERIFY(o.exactDatum);
                 QVERIFY(o.correction.lat.empty() && o.correction.lon.empty());
                 // 2768 comes from the default-constructed dialog values, while def holds 4000.
                 // This shows that the dialog's family id wins over the settings' value.
                 QCOMPARE(o.device.familyId, 2768); // the dialog's, over the settings'
                 QCOMPARE(o.device.familyName, std::string("Mine"));
                 // A blank TYP path in the dialog means no TYP file at all, not the one the
                 // settings name (old.typ).
                 QVERIFY(o.device.typPath.empty());
                 QVERIFY(o.installDevice.empty());
                 QCOMPARE(o.presetsDir, d / "presets");
                 QCOMPARE(o.projPaths, def.projPaths);
                 QCOMPARE(o.mkgmapJar, def.mkgmapJar);
                 QCOMPARE(o.programVersion, def.programVersion);
                 QCOMPARE(o.jobs, 0);
             }},
            {"the correction, a family id, a TYP, a zip and a shapefile, the install",
             [&](auto& v) {
                 v.exactDatum = false;
                 v.familyId = 77;
                 // The spaces around the path must be trimmed away (see the check of typPath
                 // below), not kept as part of the file name.
                 v.typPath = " " + (d / "my.txt").string() + " ";
                 // A zip and a single shapefile are added after the folder; sources keeps them in
                 // the order given, with the zip at index 1.
                 v.sources.push_back((d / "dl.zip").string());
                 v.sources.push_back((d / "src" / "SU_Road.shp").string());
                 v.install = true;
                 v.deviceDir = (d / "dev").string();
             },
             "",
             [&](const gw::NationalBuildOptions& o) {
                 QVERIFY(!o.exactDatum);
                 QCOMPARE(o.correction.lat, std::string("0.0012"));
                 QCOMPARE(o.correction.lon, std::string("-0.0015"));
                 QCOMPARE(o.device.familyId, 77);
                 QCOMPARE(o.device.typPath, (d / "my.txt").string());
                 QCOMPARE(o.sources.size(), std::size_t(3));
                 QCOMPARE(o.sources[1], d / "dl.zip");
                 QCOMPARE(o.installDevice, d / "dev");
             }},
            {"jobs", [](auto& v) { v.jobs = 3; }, "",
             [](const gw::NationalBuildOptions& o) { QCOMPARE(o.jobs, 3); }},
            {"jobs below zero", [](auto& v) { v.jobs = -1; }, "The number of jobs -1 ", {}},
            {"the output folder's path is made plain",
             [&](auto& v) { v.outDir = (d / "a" / ".." / "out2").string(); }, "",
             [&](const gw::NationalBuildOptions& o) { QCOMPARE(o.outDir, d / "out2"); }},
            {"no source", [](auto& v) { v.sources.clear(); }, "No source given", {}},
            {"no output folder", [](auto& v) { v.outDir = "  "; }, "No output folder given", {}},
            {"a missing source",
             [&](auto& v) { v.sources = {(d / "gone").string()}; },
             (d / "gone").string() + ": no such file or folder",
             {}},
            {"a source of no kind",
             [&](auto& v) { v.sources = {(d / "my.txt").string()}; },
             (d / "my.txt").string() + ": is neither a folder",
             {}},
            {"an output folder that is a file",
             [&](auto& v) { v.outDir = (d / "file").string(); },
             (d / "file").string() + ": is not a folder",
             {}},
            {"an output folder inside a source folder",
             [&](auto& v) { v.outDir = (d / "src" / "out").string(); },
             (d / "src" / "out").string() + ": lies in the source folder",
             {}},
            {"a correction that is no number",
             [&](auto& v) {
                 // Turning off the exact datum is what makes the correction count. The bad
                 // latitude is written into def, which the lambda holds by reference.
                 v.exactDatum = false;
                 def.correction.lat = "north";
             },
             "The correction 'north' is no number of degrees",
             {}},
            {"a TYP that is not there",
             [&](auto& v) { v.typPath = (d / "none.txt").string(); },
             (d / "none.txt").string() + ": is no TYP text",
             {}},
            {"a TYP of another kind",
             [&](auto& v) { v.typPath = (d / "file").string(); },
             (d / "file").string() + ": is no TYP text",
             {}},
            {"a family id out of range", [](auto& v) { v.familyId = 0; }, "The family id ", {}},
            {"an install without a Garmin folder",
             [&](auto& v) {
                 v.install = true;
                 v.deviceDir = (d / "nodev").string();
             },
             (d / "nodev").string() + ": holds no Garmin folder",
             {}},
            {"an install without a device",
             [](auto& v) { v.install = true; },
             "No device folder given",
             {}},
        };
        fs::create_directories(d / "src");
        for (const auto& c : cases) {
            gw::NationalDialogValues v = base();
            // Puts back the latitude that the "no number" case overwrote in the shared defaults;
            // without this, every case after it would be refused too.
            def.correction.lat = "0.0012";
            c.change(v);
            gw::NationalBuildOptions o;
            // Starts from a nonzero value, so the first case's check of jobs == 0 shows that
            // nationalOptions writes the field and does not just leave what was there.
            o.jobs = 5; // cleared
            const std::string problem = gw::nationalOptions(v, def, o);
            if (c.problem.empty()) {
                // The case's description and the message it got are passed as the failure text, so
                // a failure names the row in the table.
                QVERIFY2(problem.empty(), (std::string(c.what) + ": " + problem).c_str());
                c.check(o);
            } else {
                // rfind(x, 0) == 0 is a prefix test: the message must begin with the expected
                // text. For example "The family id " matches whatever range comes after it.
                QVERIFY2(problem.rfind(c.problem, 0) == 0,
                         (std::string(c.what) + ": " + problem).c_str());
            }
        }
    }

    void theDialogFollowsTheWindowAndIsReachedByKeyboard() {
        // The entry sits before Exit; the mf entries keep their indices.
        QAction* entry = w_->menus().mfNational();
        QCOMPARE(entry->text(), QStringLiteral("Build &Great Britain..."));
        const auto actions = w_->menus().fileMenu()->actions();
        const auto at = actions.indexOf(entry);
        // The entry must not be the first action and must have a separator on each side.
        QVERIFY(at > 0 && actions[at - 1]->isSeparator() && actions[at + 1]->isSeparator());
        // The order is entry, separator, Exit, so Exit is two places after the entry and is still
        // fileEntry(10).
        QCOMPARE(actions[at + 2], w_->menus().fileEntry(10));
        QCOMPARE(w_->menus().fileEntry(10)->text(), QStringLiteral("E&xit"));

        // Alt+F, G opens it.
        w_->show();
        // Key clicks only reach a window that is active, so the test waits for that before
        // pressing Alt+F.
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_.get(), Qt::Key_F, Qt::AltModifier);
        // The menu pops up through the event loop, so the test polls for it instead of checking
        // once.
        QTRY_VERIFY(w_->menus().fileMenu()->isVisible());
        QTest::keyClick(w_->menus().fileMenu(), Qt::Key_G);
        QTRY_VERIFY(w_->nationalDialog() && w_->nationalDialog()->isVisible());
        w_->nationalDialog()->hide();

        // What the window knows: its exact datum switch, its correction boxes, Build for
        // Device's settings.
        w_->shape.exactDatum = true;
        w_->tilePicker().coordinateBox(0)->setText(QStringLiteral("0.0012"));
        w_->tilePicker().coordinateBox(1)->setText(QStringLiteral("-0.0015"));
        // Two CRLF lines, family-id and typ, are the Build for Device settings the dialog is
        // expected to take as its family id and TYP path.
        gw::test::writeBytes(app() / "system" / "devicemap.dat",
                             "family-id=4321\r\ntyp=" + (app() / "my.typ").string() + "\r\n");
        NationalDialog& d = openDialog();
        QCOMPARE(d.values().exactDatum, true);
        QCOMPARE(d.values().familyId, 4321);
        QCOMPARE(d.values().typPath, (app() / "my.typ").string());
        // The correction button's label quotes the two boxes as latitude, then longitude.
        QCOMPARE(d.findChild<QRadioButton*>(QStringLiteral("nationalCorrection"))->text(),
                 QStringLiteral("&Correction (0.0012, -0.0015)"));
        for (const char* name :
             {"nationalSources", "nationalAddFolder", "nationalAddFiles", "nationalRemove",
              "nationalOutput", "nationalBrowseOutput", "nationalExact", "nationalCorrection",
              "nationalFamilyId", "nationalJobs", "nationalTyp", "nationalChooseTyp",
              "nationalInstall", "nationalDevice", "nationalBar", "nationalLog", "nationalBuild",
              "nationalStop"}) {
            // Every control must exist under its object name and must have an accessible name and
            // a tooltip, for screen readers and keyboard users.
            auto* widget = d.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(widget, name);
            QVERIFY2(!widget->accessibleName().isEmpty(), name);
            QVERIFY2(!widget->toolTip().isEmpty(), name);
        }
        // Every mnemonic leads to one control only.
        std::map<QChar, QString> mnemonics;
        for (QObject* o : d.findChildren<QObject*>()) {
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(o))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(o))
                text = l->text();
            // Only the first '&' in a text counts; a text with no '&', or with '&' as its last
            // character, has no mnemonic and is skipped.
            const auto at = text.indexOf(QLatin1Char('&'));
            if (at < 0 || at + 1 >= text.size())
                continue;
            // Lowercased, so "&Jobs" and a later "&j..." count as the same key and would be
            // reported as a clash.
            const QChar key = text[at + 1].toLower();
            QVERIFY2(!mnemonics.count(key),
                     qPrintable(text + QStringLiteral(" and ") + mnemonics[key]));
            mnemonics[key] = text;
        }
        QVERIFY(mnemonics.count(QLatin1Char('j'))); // Jobs

        // Add Folder..., Add Files... and Remove through their mnemonics.
        d.folderDialogHook = [this] { return QString::fromStdString((app() / "more").string()); };
        d.filesDialogHook = [] { return QStringList{QStringLiteral("/x/TQ.zip")}; };
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_F, Qt::AltModifier);
        // openDialog left one source (src); Alt+F adds app/more as the second.
        QTRY_COMPARE(d.values().sources.size(), std::size_t(2)); // a button's shortcut clicks late
        // Alt+L adds the hook's one zip, which makes three sources.
        QTest::keyClick(&d, Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(d.values().sources.size(), std::size_t(3));
        QCOMPARE(d.values().sources[1], (app() / "more").string());
        QCOMPARE(d.values().sources[2], std::string("/x/TQ.zip"));
        auto* list = d.findChild<QListWidget*>(QStringLiteral("nationalSources"));
        // Selects the folder that was added (row 1), so Remove must take exactly that one and keep
        // src and the zip in order.
        list->setCurrentRow(1);
        QTest::keyClick(&d, Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(d.values().sources.size(), std::size_t(2));
        QCOMPARE(d.values().sources[1], std::string("/x/TQ.zip"));

        // The correction datum with nothing to build: refused with a message, nothing runs.
        d.setValues({});
        button("nationalBuild")->click();
        QVERIFY(!w_->workRunning());
        QCOMPARE(boxes_.size(), std::size_t(1));
        QVERIFY(contains(boxes_[0], "No source given"));
    }

    void aBuildFromTheWindowEndsWithItsSummary() {
        NationalDialog& d = openDialog();
        // The spy is attached before Build is clicked, so a buildEnded sent at any point in the
        // job is counted.
        QSignalSpy ended(&d, &NationalDialog::buildEnded);
        button("nationalBuild")->click();
        QVERIFY(w_->workRunning());
        QVERIFY(!button("nationalBuild")->isEnabled());
        QVERIFY(button("nationalStop")->isEnabled());
        QCOMPARE(status(),
                 QString::fromStdString("Building " + (app() / "out" / "gmapsupp.img").string()));
        // Close is ignored while the job runs; the dialog stays visible.
        button("nationalClose")->click(); // not while it runs
        QVERIFY(d.isVisible());
        // Another command is refused while it runs, with a word why.
        bool asked = false;
        // The hook records whether Open got far enough to ask for a file. asked staying false
        // shows the refusal comes before any dialog.
        w_->openDialogHook = [&] {
            asked = true;
            return QString();
        };
        w_->open();
        QVERIFY(!asked);
        QCOMPARE(status(),
                 QStringLiteral("Busy: the Great Britain build is running; press STOP to stop it"));
        // The whole menu bar is disabled for as long as the build runs, and enabled again once it
        // ends.
        QVERIFY(!w_->menus().isEnabled());

        gw::test::waitForJob(*w_);
        QCOMPARE(ended.count(), 1);
        // No message box may appear during a successful build; if one does, its text is the
        // failure message.
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());
        const std::string text = log();
        // The SU tile's line and the summary are checked only up to their feature counts; the rest
        // of each line is left free.
        QVERIFY2(contains(text, "\nSU: 1 map, 4 features, "), text.c_str());
        QVERIFY2(contains(text, "\nbuilt: 1 tile (0 reused), 1 map, 4 features, "), text.c_str());
        const fs::path gmapsupp = app() / "out" / "gmapsupp.img";
        QVERIFY(d.lastResult().ok);
        QCOMPARE(d.lastResult().gmapsupp, gmapsupp);
        bool listed = false;
        // Looks for the SU tile's RGN entry among the files listed inside gmapsupp.img, which
        // shows that the tile's map is inside it.
        for (const auto& s : gw::readImgDirectory(gmapsupp))
            listed = listed || (s.name == "63250704" && s.extension == "RGN"); // SU: 11 * 64
        QVERIFY(listed);
        QVERIFY2(status().startsWith(QString::fromStdString("Built " + gmapsupp.string() +
                                                            ": 1 tile (0 reused), 1 map, ")),
                 qPrintable(status()));
        QVERIFY(button("nationalBuild")->isEnabled());
        QVERIFY(!button("nationalStop")->isEnabled());
        QVERIFY(w_->menus().isEnabled());

        // The sources and output folder come back next time (system/gridwell.ini).
        d.setValues({});
        button("nationalClose")->click();
        QVERIFY(!d.isVisible());
        w_->menus().mfNational()->trigger();
        QCOMPARE(d.values().sources, std::vector<std::string>{(app() / "src").string()});
        QCOMPARE(d.values().outDir, (app() / "out").string());
    }

    void stopLeavesWholeFilesAndTheWindowSaysSo() {
        NationalDialog& d = openDialog();
        // The worker waits at the tile's start until STOP has been clicked.
        std::atomic<bool> atTile{false}, clicked{false};
        // Runs on the worker thread at the start of a tile and holds it there until the test has
        // clicked STOP. That is why both flags are atomic.
        w_->workerPace = [&] {
            atTile = true;
            while (!clicked)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        button("nationalBuild")->click();
        // Waits up to a minute for the worker to reach the tile, processing events so the window
        // stays responsive.
        QTRY_VERIFY_WITH_TIMEOUT(atTile.load(), 60000);
        // STOP is clicked before the worker is let go, so the stop request is already set when the
        // tile carries on.
        button("nationalStop")->click();
        clicked = true;
        gw::test::waitForJob(*w_);
        QVERIFY(!d.lastResult().ok && d.lastResult().stopped);
        // The one tile counts as started, but no map is counted.
        QVERIFY2(contains(log(), "\nstopped: 1 tile (0 reused), 0 maps, "), log().c_str());
        QCOMPARE(status(),
                 QString::fromStdString("Stopped: " + (app() / "out" / "gmapsupp.img").string() +
                                        " not built; the tiles finished are kept for the next "
                                        "build"));
        QVERIFY(!fs::exists(app() / "out" / "gmapsupp.img"));
        // With no gmapsupp.img and no leftovers, only whole files the build made remain in out
        // after the stop.
        QCOMPARE(leftovers(), std::vector<std::string>{});
        QVERIFY(button("nationalBuild")->isEnabled());
    }

    void stopAfterTheFirstTileKeepsItForTheNextBuild() {
        // Two tiles built one at a time (SU, then TQ): STOP once SU has finished.
        gw::test::writeSquareRoads(app() / "src", "TQ", 500000, 100000);
        NationalDialog& d = openDialog();
        gw::NationalDialogValues v = d.values();
        // One job builds the tiles one after another, so the second tile's start can only come
        // after SU has finished.
        v.jobs = 1;
        d.setValues(v);
        std::atomic<int> starts{0};
        std::atomic<bool> clicked{false};
        w_->workerPace = [&] { // at each tile's start
            // Blocks only on the second start (TQ); SU runs through unhindered.
            if (++starts == 2)
                while (!clicked)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        button("nationalBuild")->click();
        QTRY_VERIFY_WITH_TIMEOUT(starts.load() == 2, 60000);
        // The SU line is posted from the worker through the event loop, so the test polls for it
        // before checking that TQ has not logged yet.
        QTRY_VERIFY(contains(log(), "\nSU: 1 map, ")); // posted from the worker
        QVERIFY2(!contains(log(), "\nTQ: "), log().c_str());
        button("nationalStop")->click();
        clicked = true;
        gw::test::waitForJob(*w_);
        QVERIFY(!d.lastResult().ok && d.lastResult().stopped);
        // Both tiles count as started; only SU's map counts as finished.
        QVERIFY2(contains(log(), "\nstopped: 2 tiles (0 reused), 1 map, "), log().c_str());
        QVERIFY(!fs::exists(app() / "out" / "gmapsupp.img"));
        QCOMPARE(leftovers(), std::vector<std::string>{});
        QVERIFY(fs::exists(app() / "out" / "63250704.img")); // SU's map, whole
        QCOMPARE(gw::readImgDirectory(app() / "out" / "63250704.img").empty(), false);
        // The job count of 1 set in the dialog was stored in the settings.
        QCOMPARE(keptJobs(), 1);

        // The next build reuses SU and builds TQ.
        w_->workerPace = nullptr;
        starts = 0;
        QSignalSpy ended(&d, &NationalDialog::buildEnded);
        button("nationalBuild")->click();
        gw::test::waitForJob(*w_);
        QCOMPARE(ended.count(), 1);
        QVERIFY2(d.lastResult().ok, log().c_str());
        const std::string text = log();
        // SU is taken from the map the stopped build kept, so its line is marked reused.
        QVERIFY2(contains(text, "\nSU: 1 map, 4 features, 0 warnings (reused)"), text.c_str());
        QVERIFY2(contains(text, "\nTQ: 1 map, 3 features, "), text.c_str());
        // 7 features: SU's 4 and TQ's 3.
        QVERIFY2(contains(text, "\nbuilt: 2 tiles (1 reused), 2 maps, 7 features, "), text.c_str());
        QVERIFY(fs::exists(app() / "out" / "gmapsupp.img"));
    }

    void closingTheWindowStopsTheBuildAndCloses() {
        openDialog();
        std::atomic<bool> atTile{false}, closing{false};
        // Holds the worker at the tile until the test allows the close to go on.
        w_->workerPace = [&] {
            atTile = true;
            while (!closing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        QSignalSpy closed(w_.get(), &MainWindow::closed);
        button("nationalBuild")->click();
        QTRY_VERIFY_WITH_TIMEOUT(atTile.load(), 60000);
        // close returns false while the build runs: the window first stops the build and closes
        // only after that.
        QVERIFY(!w_->close()); // not yet: the build is stopped first
        closing = true;
        // The closed signal arrives exactly once, after the worker has been let go and the build
        // has ended.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 60000);
        QVERIFY(!w_->workRunning());
        QVERIFY(!fs::exists(app() / "out" / "gmapsupp.img"));
        QCOMPARE(leftovers(), std::vector<std::string>{});
    }
};

QTEST_MAIN(NationalDialogTest)
#include "nationaldialog_test.moc"
