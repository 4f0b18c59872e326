// Corrections from the datum in the main window: the Datum button of the correction editor and
// Preferences > Fill Every Tile from Datum.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "grid/gridtables.h"
#include "grid/settingsfile.h"
#include "grid/tileerror.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "shape/osfixtures.h"
#include "shape/shapecrs.h"
#include "widgets/tilelabel.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;

namespace {

namespace fs = std::filesystem;

// Drives a real MainWindow to check corrections taken from the datum: the Datum button, Fill Every
// Tile from Datum, the tile error view and the exact datum switch. initTestCase makes a temporary
// program folder and links the OSTN15 grid into its system/proj, so every window finds the grid.
// Before each test, init deletes the settings file and opens a fresh window. That window's message
// boxes go through a hook that records each text and returns a preset answer. expectedShift builds
// its own Datum from the same search paths, so expected values match what the window computes.
const fs::path kGridFolder = fs::path(GW_GRID_DIR); // the committed grid (GRIDWELL_GRID_DIR)
constexpr const char* kGridFile = "uk_os_OSTN15_NTv2_OSGBtoETRS.tif";

// The picker shows a tile's state through the Window colour of that tile's label.
QColor tileColour(const MainWindow& w, int i) {
    return w.tilePicker().tileLabel(static_cast<std::size_t>(i))->palette().color(QPalette::Window);
}

// Converts a gw::Colour so it can be compared with a label's palette colour.
QColor qc(gw::Colour c) {
    return QColor(gw::red(c), gw::green(c), gw::blue(c));
}

// The value Save stores for a box's text.
float saved(const QLineEdit* box) {
    return static_cast<float>(gw::leadingNumber(box->text().toStdString()));
}

} // namespace

class DatumButtonTest : public QObject {
    Q_OBJECT

private:
    // The program folder the window starts in, holding system/proj and the settings file. It lives
    // for the whole test case.
    QTemporaryDir app_;
    // Recreated by init and destroyed by cleanup, so no state carries over between tests.
    std::unique_ptr<MainWindow> w_;
    // The texts of the message boxes the window showed, one list for each kind of box.
    std::vector<std::string> messages_;
    std::vector<std::string> questions_; // Yes/No
    std::vector<std::string> okCancel_;  // OK/Cancel
    // The answers the hook returns. init resets both to true before each test.
    bool answerYesNo_ = true;
    bool answerOk_ = true;

    // Tests check whether this file exists to tell whether anything was written.
    QString settingsFile() const { return app_.filePath(QStringLiteral("system/dadodo.dat")); }

    // regionIndex is one-based, while the list rows start at zero. Scrolling first makes
    // visualItemRect valid for the click. A failed QVERIFY or QCOMPARE returns only from this
    // helper, but the failure is still recorded.
    void clickRegion(const char* code) {
        QTreeWidget* regionList = w_->tilePicker().regionList();
        QTreeWidgetItem* item = regionList->topLevelItem(gw::regionIndex(code) - 1);
        QVERIFY(item);
        regionList->scrollToItem(item);
        QTest::mouseClick(regionList->viewport(), Qt::LeftButton, {},
                          regionList->visualItemRect(item).center());
        QCOMPARE(w_->state.selectedRegion, gw::regionIndex(code));
    }

    // Press and release are sent separately to the tile's label.
    void clickTile(int i) {
        QTest::mousePress(w_->tilePicker().tileLabel(static_cast<std::size_t>(i)), Qt::LeftButton);
        QTest::mouseRelease(w_->tilePicker().tileLabel(static_cast<std::size_t>(i)),
                            Qt::LeftButton);
    }

    // The button and the menu action are found by their object names.
    QPushButton* datumButton() { return w_->findChild<QPushButton*>(QStringLiteral("cmdDatum")); }
    QAction* fillAll() { return w_->findChild<QAction*>(QStringLiteral("mprDatum")); }
    // Coordinate box 0 holds the latitude correction and box 1 the longitude correction.
    QLineEdit* lat() { return w_->tilePicker().coordinateBox(0); }
    QLineEdit* lon() { return w_->tilePicker().coordinateBox(1); }
    QString status() { return w_->status().panel(0)->text(); }

    void makeWindow() {
        w_ = std::make_unique<MainWindow>();
        // The hook is installed before start, so boxes shown while the window starts are recorded
        // too. Ok boxes always return true, and the other two kinds return the preset answers.
        w_->qtHost().messageHook = [this](QtHost::Box kind, const std::string& text) {
            switch (kind) {
            case QtHost::Box::Ok:
                messages_.push_back(text);
                return true;
            case QtHost::Box::YesNo:
                questions_.push_back(text);
                return answerYesNo_;
            case QtHost::Box::OkCancel:
                okCancel_.push_back(text);
                return answerOk_;
            }
            // Reached only for a kind not listed in the switch.
            return true;
        };
        // Starting in the temporary folder makes the window read and write its settings there and
        // find the linked grid.
        w_->start(app_.path());
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }

    // The datum as the window sees it: PROJ's folders and the program's system/proj.
    gw::DatumShift expectedShift(const char* square, int tile) {
        // A separate Datum over the same paths, so the expected values come from the same grid.
        gw::Datum datum(gw::datumSearchPaths(app_.path().toStdString()));
        return datum.shiftAtGrid(*gw::tileCentre(square, tile));
    }

private slots:
    void initTestCase() {
        QVERIFY(app_.isValid());
        // The grid goes where a user puts it: the program's system/proj folder.
        QVERIFY2(fs::is_regular_file(kGridFolder / kGridFile), kGridFolder.c_str());
        const fs::path proj = fs::path(app_.path().toStdString()) / "system" / "proj";
        fs::create_directories(proj);
        // Linked once for all tests, since the folder outlives each window.
        fs::create_symlink(kGridFolder / kGridFile, proj / kGridFile);
    }

    void init() {
        // Removing the settings file makes each window start from the default corrections.
        QFile::remove(settingsFile());
        messages_.clear();
        questions_.clear();
        okCancel_.clear();
        answerYesNo_ = true;
        answerOk_ = true;
        makeWindow();
    }

    void cleanup() { w_.reset(); }

    // The button must share Paste's parent, x position and size and sit below it. The menu entry
    // must come right after Settings.
    void buttonAndMenuEntry() {
        QPushButton* b = datumButton();
        QVERIFY(b);
        QVERIFY(b->isVisible());
        QCOMPARE(b->text(), QStringLiteral("&Datum"));
        QCOMPARE(b->accessibleName(), QStringLiteral("Datum"));
        QCOMPARE(b->accessibleDescription(), QStringLiteral("cmdDatum"));
        // Under Paste, as wide, not over it.
        QCOMPARE(b->parentWidget(), w_->tilePicker().pasteButton()->parentWidget());
        QCOMPARE(b->x(), w_->tilePicker().pasteButton()->x());
        QCOMPARE(b->size(), w_->tilePicker().pasteButton()->size());
        QVERIFY(b->y() > w_->tilePicker().pasteButton()->geometry().bottom());

        QAction* a = fillAll();
        QVERIFY(a);
        QCOMPARE(a->text(), QStringLiteral("Fill Every Tile from &Datum..."));
        const QList<QAction*> items = w_->menus().preferencesMenu()->actions();
        const qsizetype settings = items.indexOf(w_->menus().settingsEntry());
        QVERIFY(settings >= 0);
        QCOMPARE(items.indexOf(a), settings + 1);
    }

    // Pressed first with no region and then with a region but no tile, the button must change
    // nothing: no text, no dirty flag, no status, no message and no tile in the unsaved colour.
    void datumWithoutATileDoesNothing() {
        QTest::mouseClick(datumButton(), Qt::LeftButton); // no region
        clickRegion("SU");
        QTest::mouseClick(datumButton(), Qt::LeftButton); // a region, no tile
        QVERIFY(lat()->text().isEmpty());
        QVERIFY(lon()->text().isEmpty());
        QVERIFY(!w_->state.dirty);
        QVERIFY(status().isEmpty());
        QVERIFY(messages_.empty());
        for (int i = 0; i < 100; ++i)
            QVERIFY(tileColour(*w_, i) != qc(gw::kUnsavedColour));
    }

    void datumFillsTheBoxesOfThePickedTile() {
        clickRegion("SU");
        clickTile(55);
        // The texts before the click prove that the button replaced them.
        const QString before[] = {lat()->text(), lon()->text()};
        QTest::mouseClick(datumButton(), Qt::LeftButton);

        const gw::DatumShift s = expectedShift("SU", 55);
        QVERIFY(!lat()->text().isEmpty());
        QVERIFY(!lon()->text().isEmpty());
        QVERIFY(lat()->text() != before[0]);
        QVERIFY(lon()->text() != before[1]);
        // The texts are the shift to six decimals, and read back, as Save reads them, to the
        // value stored; the whole text, minus sign included, fits in the box.
        QCOMPARE(lat()->text(), QString::number(s.dlat, 'f', 6).remove(QRegularExpression("0+$")));
        QCOMPARE(lon()->text(), QString::number(s.dlon, 'f', 6).remove(QRegularExpression("0+$")));
        // At SU55 the longitude shift is west, so the text has a minus sign.
        QVERIFY(lon()->text().startsWith(QLatin1Char('-')));
        QCOMPARE(saved(lat()), gw::storedShift(s.dlat));
        QCOMPARE(saved(lon()), gw::storedShift(s.dlon));
        for (QLineEdit* box : {lat(), lon()}) {
            const QMargins m = box->textMargins();
            // The text's width must fit the content width less the text margins and a further 4
            // pixels.
            const int room = box->contentsRect().width() - m.left() - m.right() - 4;
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= room,
                     qPrintable(box->text()));
        }
        // The tile turns the unsaved colour, the window becomes dirty, and the status shows the
        // shift's own status text, which names OSTN15 because the grid is installed.
        QCOMPARE(tileColour(*w_, 55), qc(gw::kUnsavedColour));
        QVERIFY(w_->state.dirty);
        QCOMPARE(status(), QString::fromStdString(s.status()));
        QVERIFY(status().contains(QStringLiteral("OSTN15")));
        // Nothing is stored until Save.
        QCOMPARE(w_->grid.latCorrections[42][55], 0.00052f);
        QVERIFY(!QFile::exists(settingsFile()));
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QCOMPARE(w_->grid.latCorrections[42][55], gw::storedShift(s.dlat));
        QCOMPARE(w_->grid.lonCorrections[42][55], gw::storedShift(s.dlon));
        // The settings file keeps the same six decimals.
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The longitude value appears at the start of a line, after a CRLF, in the form
        // settingsNumber writes.
        QVERIFY(f.readAll().contains(
            QByteArray(gw::settingsNumber(gw::storedShift(s.dlon)).c_str()).prepend("\r\n")));
        QVERIFY(!w_->state.dirty);

        // Another tile: the shift at its own centre.
        clickTile(9);
        QTest::mouseClick(datumButton(), Qt::LeftButton);
        QCOMPARE(saved(lat()), gw::storedShift(expectedShift("SU", 9).dlat));
        QCOMPARE(saved(lon()), gw::storedShift(expectedShift("SU", 9).dlon));
        QVERIFY(messages_.empty());
    }

    // With Cancel answered, the tables, the settings file and the tile colours stay as they were,
    // and no command is left running.
    void fillAllCancelledChangesNothing() {
        clickRegion("SU");
        // A full copy of the tables, compared after the job.
        const gw::GridTables before = w_->grid;
        answerOk_ = false;
        fillAll()->trigger();
        // The fill runs as a job, so its results can only be checked after waiting for it.
        gw::test::waitForJob(*w_);
        QCOMPARE(okCancel_.size(), std::size_t(1));
        // The question covers every region, not only the one picked.
        QCOMPARE(QString::fromStdString(okCancel_[0]),
                 QStringLiteral("Every tile's correction of all 55 regions will be replaced by "
                                "the datum shift at its centre. Continue?"));
        QVERIFY(w_->grid.latCorrections == before.latCorrections);
        QVERIFY(w_->grid.lonCorrections == before.lonCorrections);
        QVERIFY(!QFile::exists(settingsFile()));
        QCOMPARE(tileColour(*w_, 0), qc(gw::kLandColour));
        QVERIFY(!w_->commandRunning());
    }

    // With tile 54 picked, the fill must replace every tile in every region and write the settings
    // file without any message.
    void fillAllReplacesEveryTileAndWritesTheSettingsFile() {
        clickRegion("SU");
        clickTile(54);
        fillAll()->trigger();
        gw::test::waitForJob(*w_);
        QCOMPARE(okCancel_.size(), std::size_t(1));
        QVERIFY(messages_.empty());
        QVERIFY(QFile::exists(settingsFile()));
        QVERIFY(!w_->state.dirty);
        QVERIFY(status().startsWith(QStringLiteral("Every tile filled from the datum")));
        QVERIFY(!w_->outputPanel().progressBar()->isVisible());
        QVERIFY(!w_->qtHost().busy());
        QVERIFY(!w_->commandRunning());
        for (int i = 0; i < 100; ++i) {
            // Every SU tile ends up with a non-zero longitude correction, and all but the picked
            // tile show the corrected colour.
            QVERIFY(w_->grid.lonCorrections[42][static_cast<std::size_t>(i)] != 0.0f);
            if (i != 54)
                QCOMPARE(tileColour(*w_, i), qc(gw::kCorrectedColour));
        }
        // The picked tile stays picked and its boxes show its new values.
        QCOMPARE(tileColour(*w_, 54), qc(gw::kPickedColour));
        QCOMPARE(saved(lat()), w_->grid.latCorrections[42][54]);
        QCOMPARE(saved(lon()), w_->grid.lonCorrections[42][54]);
        // Row 1 is HP. A tile in another region shows that the fill reaches beyond the picked one.
        const gw::DatumShift s = expectedShift("HP", 50);
        QCOMPARE(w_->grid.latCorrections[1][50], gw::storedShift(s.dlat));
        QCOMPARE(w_->grid.lonCorrections[1][50], gw::storedShift(s.dlon));

        // The settings file holds the new values: a new window reads them back.
        w_.reset();
        makeWindow();
        QCOMPARE(w_->grid.latCorrections[1][50], gw::storedShift(s.dlat));
        QCOMPARE(w_->grid.lonCorrections[1][50], gw::storedShift(s.dlon));
        QCOMPARE(w_->state.selectedRegion, 42);
        QCOMPARE(tileColour(*w_, 0), qc(gw::kCorrectedColour));
    }

    // Typing into a box leaves the window dirty. The fill then asks first, and its answer decides
    // whether the fill goes ahead.
    void fillAllWithUnsavedEditsAsksFirst() {
        clickRegion("SU");
        clickTile(55);
        QTest::keyClick(lat(), Qt::Key_1);
        QVERIFY(w_->state.dirty);
        const gw::GridTables before = w_->grid;
        // With Yes the fill stops: the edits stay unsaved, the tables are unchanged and no file is
        // written.
        answerYesNo_ = true; // "save them first": the fill does not go ahead
        fillAll()->trigger();
        gw::test::waitForJob(*w_);
        QCOMPARE(questions_.size(), std::size_t(1));
        QVERIFY(w_->state.dirty);
        QVERIFY(w_->grid.lonCorrections == before.lonCorrections);
        QVERIFY(!QFile::exists(settingsFile()));
        // With No the edits are dropped, the fill runs, and the box shows the filled value of
        // SH55's tile in SU.
        answerYesNo_ = false; // drop the edits and fill
        fillAll()->trigger();
        gw::test::waitForJob(*w_);
        QVERIFY(!w_->state.dirty);
        QCOMPARE(saved(lat()), w_->grid.latCorrections[42][55]);
        QVERIFY(QFile::exists(settingsFile()));
    }

    // Both switches start off and appear in the Preferences menu. They are tested in turn on
    // region SH.
    void tileErrorViewAndExactDatumSwitch() {
        QAction* errors = w_->findChild<QAction*>(QStringLiteral("mprErrors"));
        QAction* exact = w_->findChild<QAction*>(QStringLiteral("mprExact"));
        QVERIFY(errors && exact);
        QCOMPARE(errors->text(), QStringLiteral("Show Tile &Errors"));
        QCOMPARE(exact->text(), QStringLiteral("E&xact Datum for National Grid Data"));
        QVERIFY(w_->menus().preferencesMenu()->actions().contains(errors));
        QVERIFY(w_->menus().preferencesMenu()->actions().contains(exact));
        QVERIFY(!errors->isChecked());
        QVERIFY(!exact->isChecked());
        QVERIFY(!w_->shape.exactDatum);

        // Off: the picker's own colours, no tooltips, no marks.
        clickRegion("SH");
        // The region's text colour is kept to check that it comes back once no tile is out.
        QTreeWidgetItem* sh =
            w_->tilePicker().regionList()->topLevelItem(gw::regionIndex("SH") - 1);
        const QColor plainText = sh->foreground(0).color();
        QCOMPARE(tileColour(*w_, 55), qc(gw::kCorrectedColour));
        const QColor sea = qc(gw::kSeaColour); // SH00 lies in the Irish Sea
        QCOMPARE(tileColour(*w_, 0), sea);
        QVERIFY(w_->tilePicker().tileLabel(55)->toolTip().isEmpty());

        // On, with the default values: SH55 is more than 20 m out, SH is marked.
        errors->trigger();
        QVERIFY(errors->isChecked());
        QCOMPARE(tileColour(*w_, 55), qc(gw::kErrorBeyond20mColour));
        QVERIFY2(w_->tilePicker().tileLabel(55)->toolTip().startsWith(QStringLiteral("SH55: ")),
                 qPrintable(w_->tilePicker().tileLabel(55)->toolTip()));
        QVERIFY(w_->tilePicker().tileLabel(55)->toolTip().endsWith(
            QStringLiteral(" m from the datum (more than "
                           "20 m)")));
        QCOMPARE(tileColour(*w_, 0), sea); // no correction: as before
        QCOMPARE(w_->tilePicker().tileLabel(0)->toolTip(), QStringLiteral("SH00: no correction"));
        QCOMPARE(sh->foreground(0).color(), qc(gw::kErrorBeyond20mColour));
        QVERIFY(sh->font(0).bold());
        // Once picked, the tile shows the picked colour, and the status repeats its tooltip.
        clickTile(55);
        QCOMPARE(tileColour(*w_, 55), qc(gw::kPickedColour));
        QCOMPARE(status(), w_->tilePicker().tileLabel(55)->toolTip());
        QVERIFY(messages_.empty());

        // After Fill Every Tile from Datum every tile is within 2 m, no region is marked.
        fillAll()->trigger();
        gw::test::waitForJob(*w_);
        for (int i = 0; i < 100; ++i)
            if (i != 55)
                QCOMPARE(tileColour(*w_, i), qc(gw::kErrorWithin2mColour));
        QVERIFY(w_->tilePicker().tileLabel(0)->toolTip().endsWith(QStringLiteral("(<= 2 m)")));
        for (int k = 0; k < w_->tilePicker().regionList()->topLevelItemCount(); ++k)
            QVERIFY(!w_->tilePicker().regionList()->topLevelItem(k)->font(0).bold());
        QCOMPARE(sh->foreground(0).color(), plainText);

        // Off again: the picker's own colours.
        errors->trigger();
        QCOMPARE(tileColour(*w_, 0), qc(gw::kCorrectedColour));
        QVERIFY(w_->tilePicker().tileLabel(0)->toolTip().isEmpty());

        // The exact datum switch sets the conversion's flag and says so.
        exact->trigger();
        QVERIFY(w_->shape.exactDatum);
        QVERIFY(status().startsWith(QStringLiteral("Exact datum")));
        exact->trigger();
        QVERIFY(!w_->shape.exactDatum);
    }

    void exactDatumConversionInTheWindow() {
        // A National Grid shapefile with the OS .prj, opened with the switch on and off.
        gw::test::TempDir dir("gw-exact-window");
        gw::test::writeOmlRoads(dir.path());
        const QString shp = QString::fromStdString((dir / "SU_Road.shp").string());
        const fs::path map = fs::path(app_.path().toStdString()) / "SU_Road.mp";
        w_->findChild<QAction*>(QStringLiteral("mprExact"))->trigger();
        // With the exact datum this box value must not be added.
        lat()->setText(QStringLiteral("0.5")); // not added with the exact datum
        w_->openFile(shp);
        gw::test::waitForJob(*w_);
        const QString converted =
            "Converted " + shp + " to " + QString::fromStdString(map.string());
        // The command's line, with what the conversion said; the box is not added.
        QCOMPARE(status(), converted + "; " + QString::fromUtf8(gw::kGridConvertedExact));
        // The exact output is marked as already in WGS 84 and holds the cs2cs position rounded to
        // five decimals.
        const std::string exact = gw::test::readBytes(map);
        QVERIFY(gw::mapAlreadyInWgs84(exact));
        // cs2cs EPSG:27700 EPSG:4326 through OSTN15: 445000, 165000 is 51.38227020, -1.35475463.
        QVERIFY(exact.find("Data0=(51.38227,-1.35475),") != std::string::npos);
        // With the switch off, the box's 0.5 is added and reported, moving the same point from
        // 51.38 to 51.88 north.
        w_->findChild<QAction*>(QStringLiteral("mprExact"))->trigger();
        w_->openFile(shp);
        gw::test::waitForJob(*w_);
        QVERIFY2(status().startsWith(converted + ": Lat +0.50000 and Lon ") &&
                     status().endsWith("; " + QString::fromUtf8(gw::kGridConverted)),
                 qPrintable(status()));
        const std::string corrected = gw::test::readBytes(map);
        QVERIFY(!gw::mapAlreadyInWgs84(corrected));
        QVERIFY(corrected.find("Data0=(51.88") != std::string::npos); // 0.5 degrees north
        QVERIFY(messages_.empty());
    }

    // A STOP click during the fill must leave the tables, the settings file and the colours
    // untouched, hide the progress bar and end the command.
    void stopDuringTheFillChangesNothing() {
        clickRegion("SU");
        const gw::GridTables before = w_->grid;
        // STOP is clicked while the fill yields after its first region.
        QTimer::singleShot(0, w_->source().stopButton(),
                           [this] { w_->source().stopButton()->click(); });
        fillAll()->trigger();
        gw::test::waitForJob(*w_);
        QVERIFY(w_->grid.latCorrections == before.latCorrections);
        QVERIFY(w_->grid.lonCorrections == before.lonCorrections);
        QVERIFY(!QFile::exists(settingsFile()));
        QCOMPARE(status(), QStringLiteral("Fill stopped: no tile changed"));
        QCOMPARE(tileColour(*w_, 0), qc(gw::kLandColour));
        QVERIFY(!w_->outputPanel().progressBar()->isVisible());
        QVERIFY(!w_->commandRunning());
    }
};

// QTEST_MAIN supplies main for this test object. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(DatumButtonTest)
#include "datumbutton_test.moc"
