// The window with product presets: read at start-up from the program's presets folder (a
// malformed file named in one message, the others used), the conversion and its preview with
// them, Preferences > Use Product Presets, and Open of several shapefiles or a folder merged
// into one map.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/presetswitch.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/testwindow.h"
#include "app/windowmenus.h"
#include "common/canvas.h"
#include "common/fakehost.h"
#include "grid/datum.h"
#include "grid/tilepicker.h"
#include "shape/convshp.h"
#include "shape/mergemp.h"
#include "shape/osfixtures.h"
#include "shape/preset.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using gw::MainWindow;
using gw::QtHost;

namespace fs = std::filesystem;

namespace {

// The presets that come with the program; startWith copies them into each test's program folder.
const fs::path kShippedPresets = fs::path(GW_SOURCE_DIR) / "resources" / "presets";

// A plain substring test, used on map text and message boxes.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Pixels of the preview in a colour.
int pixelsOf(const QImage& image, QRgb colour) {
    // Compares only the RGB bits, so an opaque pixel 0xFF06B1CA counts as kMotorway (0x06B1CA)
    // whatever its alpha.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The Polish types of a map in file order.
std::vector<std::string> types(const std::string& mp) {
    std::vector<std::string> out;
    // Looks for "\r\nType=" so that only Type lines at the start of a line count. Each search
    // starts one character past the last match.
    for (auto p = mp.find("\r\nType="); p != std::string::npos; p = mp.find("\r\nType=", p + 1))
        out.push_back(mp.substr(p + 7, mp.find('\r', p + 7) - p - 7));
    return out;
}

// SU_Woodland (2 km) with a 400 m SU_Building inside it, both OS OpenMap Local themes.
void writeWoodWithBuilding(const fs::path& dir) {
    // Both themes are written with the same layout; the building square lies inside the wood
    // square, so the building is drawn over the wood.
    gw::test::ShpFile w = gw::test::bngFile(5);
    w.addPoly({gw::test::square(445200, 165200, 2000)});
    gw::test::writeTheme(dir, "SU_Woodland", w, {{"ID", 38}, {"FEATCODE", 5}}, {{"1", "15999"}});
    gw::test::ShpFile b = gw::test::bngFile(5);
    b.addPoly({gw::test::square(446000, 166000, 400)});
    gw::test::writeTheme(dir, "SU_Building", b, {{"ID", 38}, {"FEATCODE", 5}}, {{"1", "15014"}});
}

// Colours used to find each feature class in the preview image.
constexpr QRgb kMotorway = 0x06B1CA;
constexpr QRgb kPrimary = 0x37C35B;
constexpr QRgb kBuilding = 0xFEDEB7;
constexpr QRgb kWoodland = 0xD1F0CE;

} // namespace

class PresetWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> w_;
    std::vector<std::string> boxes_;

    fs::path app() const { return fs::path(dir_->path().toStdString()); }

    // A program folder with the shipped presets and `extra` preset files, and a window started
    // on it.
    void startWith(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        // The old window is destroyed before its presets folder is rewritten and a new window
        // reads it.
        w_.reset();
        boxes_.clear();
        fs::create_directories(app() / "presets");
        // overwrite_existing is needed because init has already copied these files, and a test may
        // call startWith again.
        for (const auto& e : fs::directory_iterator(kShippedPresets))
            fs::copy_file(e.path(), app() / "presets" / e.path().filename(),
                          fs::copy_options::overwrite_existing);
        // Extra files are written after the shipped ones, so an extra file with a shipped name
        // replaces it.
        for (const auto& [name, text] : extra)
            gw::test::writeBytes(app() / "presets" / name, text);
        w_ = gw::test::startedWindow(dir_->path(), boxes_);
    }

    // The map core's shapefileToPolish writes for a shapefile with the window's correction.
    std::string reference(const fs::path& shp, std::shared_ptr<const gw::PresetSet> presets) {
        // Written into its own folder, so the reference conversion does not overwrite the map the
        // window wrote at app/SU_Road.mp.
        const fs::path out = app() / "reference";
        fs::create_directories(out);
        gw::AppState state;
        gw::ShapeState shape;
        // A null presets pointer converts without presets, as the window does when the switch is
        // off.
        shape.presets = std::move(presets);
        gw::test::FakeHost host;
        gw::NullCanvas canvas;
        state.currentFile = shp.string();
        // Uses the window's correction and the datum search paths, so the only difference left
        // from the window's run is the presets passed in.
        if (!gw::shapefileToPolish(state, shape, host, canvas, w_->tilePicker().correction(), out,
                                   gw::datumSearchPaths(app())))
            return "(failed)";
        return gw::test::readBytes(state.currentFile);
    }

    QString status() const { return w_->status().panel(0)->text(); }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Every test starts with just the shipped presets; a test that needs more calls startWith
        // again.
        startWith();
    }
    void cleanup() {
        w_.reset();
        dir_.reset();
    }

    void presetsConvertInTheWindowAndTheSwitchTurnsThemOff() {
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());
        QAction* sw = w_->findChild<QAction*>(QStringLiteral("mprPresets"));
        QVERIFY(sw);
        QCOMPARE(sw->text(), QStringLiteral("Use Product &Presets"));
        // The switch is on from the start, because presets load at start-up.
        QVERIFY(sw->isCheckable() && sw->isChecked());
        QVERIFY(w_->menus().preferencesMenu()->actions().contains(sw));
        QVERIFY(!w_->presetSwitch().presets().tables.empty());

        const fs::path src = app() / "src";
        fs::create_directories(src);
        gw::test::writeOmlRoads(src);
        const QString road = QString::fromStdString((src / "SU_Road.shp").string());
        const fs::path out = app() / "SU_Road.mp";
        // Loaded straight from the shipped folder as the reference set the window should be using.
        const auto shipped =
            std::make_shared<const gw::PresetSet>(gw::loadPresets(kShippedPresets));

        const struct {
            bool on;
            std::shared_ptr<const gw::PresetSet> presets;
            const char* mapPart;
        } cases[] = {
            {true, shipped, "Type=0x02\r\nLabel=~[0x2e]A34 Newbury Road\r\nEndLevel=3"},
            {false, nullptr, "Type=0x5\r\n"},
            {true, shipped, "Type=0x01\r\nLabel=~[0x2d]M4\r\nEndLevel=3"},
        };
        for (const auto& c : cases) {
            // Triggers the switch only when its state differs from the row, so each row starts
            // from a known state.
            if (sw->isChecked() != c.on)
                sw->trigger();
            // The window's shape state holds presets only while the switch is on.
            QCOMPARE(static_cast<bool>(w_->shape.presets), c.on);
            w_->openDialogHook = [road] { return road; };
            // File entry 2 is Open; the hook supplies the road shapefile.
            w_->menus().fileEntry(2)->trigger();
            gw::test::waitForJob(*w_);
            QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());
            QCOMPARE(QString::fromStdString(w_->state.currentFile),
                     QString::fromStdString(out.string()));
            const std::string mp = gw::test::readBytes(out);
            // Byte for byte what the core (and so the command line) writes.
            QCOMPARE(mp, reference(src / "SU_Road.shp", c.presets));
            QVERIFY2(has(mp, c.mapPart), c.mapPart);
            // The status bar names the preset; the preview takes its colours.
            QCOMPARE(status().contains(QStringLiteral("Preset: OS OpenMap Local, Road")), c.on);
            const QImage& image = w_->source().previewBox()->image();
            QCOMPARE(pixelsOf(image, kMotorway) > 0, c.on);
            QCOMPARE(pixelsOf(image, kPrimary) > 0, c.on);
        }
    }

    // A FIFO and a link to /dev/zero in the presets folder: the window starts (nothing waits for
    // a writer or reads without end), both are named in the one message, the others are used.
    void specialFilesInThePresetsFolderAreSkipped() {
        // The window is destroyed first, so the FIFO and the link are in place before the next
        // window reads the folder.
        w_.reset();
        fs::create_directories(app() / "presets");
        // mkfifo returns 0 on success. A FIFO that is opened for reading would wait for a writer,
        // so the loader must skip it.
        QCOMPARE(::mkfifo((app() / "presets" / "fifo.preset").c_str(), 0600), 0);
        // A link to /dev/zero would read without end if it were treated as a preset file.
        fs::create_symlink("/dev/zero", app() / "presets" / "zero.preset");
        startWith();
        // One message covers both special files.
        QCOMPARE(boxes_.size(), std::size_t(1));
        const std::string& text = boxes_[0];
        for (const char* part :
             {"fifo.preset: not a regular file", "zero.preset: not a regular file"})
            QVERIFY2(has(text, part), text.c_str());
        QVERIFY(!w_->presetSwitch().presets().tables.empty());
    }

    void malformedPresetsAreNamedOnceAndTheOthersUsed() {
        startWith({{"broken.preset", "product Broken\ntable T\nfields A B\nkind blob\n"},
                   {"zz-also.preset", "product Z\ntable T\nfields A\nkind area\nA=1 [0x13\n"}});
        QCOMPARE(boxes_.size(), std::size_t(1)); // one message for every skipped file
        const std::string& text = boxes_[0];
        for (const char* part : {"broken.preset: line 4", "zz-also.preset: line 5"})
            QVERIFY2(has(text, part), text.c_str());
        // Both bad files are kept as errors, while the shipped presets stay in use.
        QCOMPARE(w_->presetSwitch().presets().errors.size(), std::size_t(2));

        const fs::path src = app() / "src";
        fs::create_directories(src);
        gw::test::writeOmlRoads(src);
        // Converts without going through a dialog; presets still apply, and the errors are not
        // shown a second time.
        w_->openFile(QString::fromStdString((src / "SU_Road.shp").string()));
        gw::test::waitForJob(*w_);
        QCOMPARE(boxes_.size(), std::size_t(1)); // not shown again
        QVERIFY(status().contains(QStringLiteral("Preset: OS OpenMap Local, Road")));
        QVERIFY(has(gw::test::readBytes(app() / "SU_Road.mp"), "Type=0x01\r\nLabel=~[0x2d]M4"));
    }

    void severalFilesOrAFolderMergeIntoOneMap() {
        const fs::path tile = app() / "data" / "SU";
        fs::create_directories(tile);
        gw::test::writeOmlRoads(tile);
        writeWoodWithBuilding(tile);
        // Not a shapefile, so opening the folder must leave it out (see the folder row's file
        // list).
        gw::test::writeBytes(tile / "notes.txt", "not a theme");
        const QString road = QString::fromStdString((tile / "SU_Road.shp").string());
        const QString wood = QString::fromStdString((tile / "SU_Woodland.shp").string());
        const QString building = QString::fromStdString((tile / "SU_Building.shp").string());
        const QString folder = QString::fromStdString(tile.string());
        // Named after the tile and the product, not the folder.
        const fs::path out = app() / "SU OS OpenMap Local.mp";
        const QString outText = QString::fromStdString(out.string());

        const struct {
            const char* how;
            std::function<void()> open;
            std::vector<std::string> files; // what the map holds
            std::vector<std::string> types;
            bool asked; // the map of the same name was made from other files
        } cases[] = {
            {"Open with two files",
             [&] {
                 // Opens two of the three shapefiles together; the building is left out.
                 w_->openFilesDialogHook = [&] { return QStringList{road, wood}; };
                 w_->menus().fileEntry(2)->trigger();
                 gw::test::waitForJob(*w_);
             },
             {"SU_Road.shp", "SU_Woodland.shp"},
             {"0x50", "0x01", "0x02", "0x04", "0x06"},
             false},
            {"Open Folder...",
             [&] {
                 w_->openFolderDialogHook = [&] { return folder; };
                 // Opens the whole folder: all three shapefiles, in name order.
                 w_->findChild<QAction*>(QStringLiteral("mfOpenFolder"))->trigger();
             },
             {"SU_Building.shp", "SU_Road.shp", "SU_Woodland.shp"},
             {"0x50", "0x13", "0x01", "0x02", "0x04", "0x06"},
             true},
        };
        for (const auto& c : cases) {
            boxes_.clear();
            c.open();
            gw::test::waitForJob(*w_);
            // startedWindow's message handling answers Yes, so the merge goes ahead, and its one
            // question is removed before the no-message check.
            if (c.asked) { // answered Yes
                QCOMPARE(boxes_.size(), std::size_t(1));
                QVERIFY2(has(boxes_[0], out.string() + " holds a map made from other files."),
                         boxes_[0].c_str());
                boxes_.clear();
            }
            QVERIFY2(boxes_.empty(), boxes_.empty() ? c.how : boxes_[0].c_str());
            // The merged map is current, and it names the window, the source label and the first
            // recent entry.
            QCOMPARE(QString::fromStdString(w_->state.currentFile), outText);
            QCOMPARE(w_->windowTitle(), outText);
            QCOMPARE(w_->source().sourceNameLabel()->text(), QStringLiteral("SU OS OpenMap Local"));
            QCOMPARE(QString::fromStdString(w_->state.recent[0]), outText);
            QVERIFY(status().startsWith(QStringLiteral("Merged ")));
            QVERIFY(status().contains(QStringLiteral("(OS OpenMap Local, Road)")));

            const std::string mp = gw::test::readBytes(out);
            // The Type order in the written map must match the row exactly, so the building's 0x13
            // appears only in the folder row.
            QCOMPARE(types(mp), c.types);
            // What the command line's --merge writes of the same files.
            std::vector<std::string> files;
            for (const auto& f : c.files)
                files.push_back((tile / f).string());
            gw::AppState state;
            gw::ShapeState shape;
            shape.presets = w_->shape.presets;
            gw::test::FakeHost host;
            gw::NullCanvas canvas;
            // Runs the core's merge on the same files and correction, so the window's map must
            // match it byte for byte.
            QVERIFY(gw::convertMerged(files, app() / "reference.mp", state, shape, host, canvas,
                                      w_->tilePicker().correction(), gw::datumSearchPaths(app())));
            QCOMPARE(mp, gw::test::readBytes(app() / "reference.mp"));

            // The preview draws every file: the roads and the wood, the building over the wood.
            const QImage& image = w_->source().previewBox()->image();
            QVERIFY(pixelsOf(image, kMotorway) > 0);
            QVERIFY(pixelsOf(image, kWoodland) > 0);
            // The building colour appears only when the building file is part of the merge.
            QCOMPARE(pixelsOf(image, kBuilding) > 0, c.files.size() == 3);
            QCOMPARE(w_->shape.view.viewSet, 1);
        }
        // The merged map opens again from the recent entries as a Polish map.
        w_->openRecent(12);
        gw::test::waitForJob(*w_);
        QVERIFY(boxes_.empty());
        QCOMPARE(QString::fromStdString(w_->state.currentFile), outText);
    }

    void mergesOfTwoProductsKeepTheirOwnMaps() {
        // Two OS downloads of one tile, each keeping its files in a folder named "data".
        const fs::path local = app() / "opmplc_essh_su" / "data";
        const fs::path roads = app() / "oproad_essh_gb" / "data";
        fs::create_directories(local);
        gw::test::writeOmlRoads(local);
        writeWoodWithBuilding(local);
        gw::test::writeOsTheme(
            roads, "SU_RoadLink", 3,
            {"fictitious", "identifier", "class", "roadNumber", "name1", "name1_lang", "name2",
             "name2_lang", "formOfWay", "length", "primary", "trunkRoad", "loop", "startNode",
             "endNode", "structure", "nameTOID", "numberTOID", "function"},
            {{"false", "L1", "A Road", "A34", "", "", "", "", "Single Carriageway", "100", "true",
              "false", "false", "N1", "N2", "", "", "", "A Road"}});
        const fs::path localMap = app() / "SU OS OpenMap Local.mp";
        const fs::path roadsMap = app() / "SU OS Open Roads.mp";
        bool answer = true;
        // Replaces the message handling so each question is recorded and answered with answer,
        // which lets the test answer No.
        w_->qtHost().messageHook = [&](QtHost::Box, const std::string& text) {
            boxes_.push_back(text);
            return answer;
        };
        const auto openFolder = [&](const fs::path& folder) {
            boxes_.clear();
            w_->openFolderDialogHook = [folder] { return QString::fromStdString(folder.string()); };
            w_->openShapefileFolder();
            gw::test::waitForJob(*w_);
        };
        openFolder(local);
        openFolder(roads);
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());
        QCOMPARE(w_->state.currentFile, roadsMap.string());
        // Both maps exist side by side: the roads download wrote its own map and did not replace
        // the local one.
        QVERIFY(fs::exists(localMap)); // the second product did not replace the first
        const std::string localBytes = gw::test::readBytes(localMap);
        QVERIFY(has(localBytes, "Type=0x01"));
        QVERIFY(!has(gw::test::readBytes(roadsMap), "Type=0x50")); // no wood in the roads

        // The same files again: no question. Other files under the same name: asked first.
        openFolder(local);
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].c_str());
        // With the building gone, the folder now has two files, which differ from the three the
        // map holds, so the next open must ask first.
        fs::remove(local / "SU_Building.shp");
        answer = false;
        openFolder(local);
        QCOMPARE(boxes_.size(), std::size_t(1));
        QVERIFY2(has(boxes_[0], localMap.string() + " holds a map made from other files. "
                                                    "Replace it with the merge of 2 files?"),
                 boxes_[0].c_str());
        // Answering No leaves the old map as it was and keeps the map from the earlier merge as
        // the current file.
        QCOMPARE(gw::test::readBytes(localMap), localBytes); // No: kept as it was
        QCOMPARE(status(), QString::fromStdString("Not merged: " + localMap.string() + " kept"));
        QCOMPARE(w_->state.currentFile, localMap.string()); // from the merge before
        answer = true;
        // Yes replaces the map, so its bytes change.
        openFolder(local);
        QCOMPARE(boxes_.size(), std::size_t(1));
        QVERIFY(gw::test::readBytes(localMap) != localBytes);
        // Now made of these two: not asked again.
        openFolder(local);
        QCOMPARE(boxes_.size(), std::size_t(0));
    }

    void setsThatCannotBeMergedAreRefused() {
        const fs::path tile = app() / "data" / "SU";
        fs::create_directories(tile / "empty");
        gw::test::writeOmlRoads(tile);
        // A Polish map among the inputs must be refused, because only shapefiles can be merged.
        gw::test::writeBytes(tile / "old.mp", "[IMG ID]\r\n[END-IMG ID]\r\n");
        const QString road = QString::fromStdString((tile / "SU_Road.shp").string());
        const QString map = QString::fromStdString((tile / "old.mp").string());
        const QString missing = QString::fromStdString((tile / "SU_Gone.shp").string());
        const QString empty = QString::fromStdString((tile / "empty").string());

        const struct {
            std::function<void()> open;
            const char* message;
        } cases[] = {
            {[&] {
                 w_->openFiles({road, map});
                 gw::test::waitForJob(*w_);
             },
             "old.mp: not a shapefile (.shp)"},
            {[&] {
                 w_->openFiles({road, missing});
                 gw::test::waitForJob(*w_);
             },
             "SU_Gone.shp: no such file"},
            {[&] {
                 w_->openFolderDialogHook = [&] { return empty; };
                 w_->openShapefileFolder();
                 gw::test::waitForJob(*w_);
             },
             "empty: no shapefiles (.shp) in this folder"},
        };
        for (const auto& c : cases) {
            boxes_.clear();
            c.open();
            QCOMPARE(boxes_.size(), std::size_t(1));
            QVERIFY2(has(boxes_[0], c.message), boxes_[0].c_str());
            QVERIFY(w_->state.currentFile.empty());
            QVERIFY(w_->state.recent[0].empty());
            QVERIFY(!fs::exists(app() / "SU.mp"));
            QVERIFY(!fs::exists(app() / "SU OS OpenMap Local.mp"));
            QVERIFY(!fs::exists(app() / "empty.mp"));
        }
        // A cancelled folder dialog does nothing.
        boxes_.clear();
        // An empty string stands for a cancelled dialog: no message and no job.
        w_->openFolderDialogHook = [] { return QString(); };
        w_->openShapefileFolder();
        gw::test::waitForJob(*w_);
        QVERIFY(boxes_.empty());
    }
};

QTEST_MAIN(PresetWindowTest)
#include "presetwindow_test.moc"
