// The tile picker of the main window: region list, tile labels, the correction boxes with
// Copy, Paste and Save, the map number key filter, the striped region list and the settings
// file at start-up and on Save.

#include "app/mainwindow.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "grid/gridtables.h"
#include "grid/settingsfile.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "widgets/tilelabel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

// The resources live in a static library: their registration is linked in by naming it.
static void initResources() {
    // Registers the resource collection named gridwell. It must run before ":/gb_outline.png" is
    // opened, or the QImage loads nothing and is null.
    Q_INIT_RESOURCE(gridwell);
}

using gw::MainWindow;
using gw::QtHost;
using gw::test::readFile;

namespace {

// The picker paints a tile by setting the Window role of its label's palette, so that role is the
// colour read here.
QColor tileColour(const MainWindow& w, int i) {
    return w.tilePicker().tileLabel(static_cast<std::size_t>(i))->palette().color(QPalette::Window);
}

// Turns a gw::Colour into an opaque QColor through its red, green and blue parts, so palette
// colours can be compared with the gw colour constants.
QColor qc(gw::Colour c) {
    return QColor(gw::red(c), gw::green(c), gw::blue(c));
}

} // namespace

class TilePickerTest : public QObject {
    Q_OBJECT

private:
    // Serves as the application folder given to start(). The settings file lives in its system/
    // folder, and the folder is deleted with the test object.
    QTemporaryDir app_;
    std::unique_ptr<MainWindow> w_;
    // Text of every box that is not Yes/No. makeWindow's hook routes each box here or to
    // questions_ by its kind.
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    // The hook returns this for every box, so it is the answer to each Yes/No question. init
    // resets it to true before each test.
    bool answer_ = true;

    QString settingsFile() const { return app_.filePath(QStringLiteral("system/dadodo.dat")); }

    // The old window is destroyed before the new one is built. The hook is set before start()
    // because start-up itself may report a bad settings file, as
    // shortSettingsFileLeavesThePickerUnpainted relies on.
    void makeWindow() {
        w_.reset();
        w_ = std::make_unique<MainWindow>();
        w_->qtHost().messageHook = [this](QtHost::Box kind, const std::string& text) {
            (kind == QtHost::Box::YesNo ? questions_ : messages_).push_back(text);
            return answer_;
        };
        // start() reads the settings file under the temporary folder, so each test's start depends
        // only on what init and the test left there.
        w_->start(app_.path());
        w_->show();
        // Waits until the window is on screen, so the clicks and grabs below hit laid-out widgets.
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }

    // Regions are numbered from 1 and list rows from 0, so SN (36) is row 35. The text check
    // proves that the list order agrees with regionIndex.
    void clickRegion(const char* code) {
        QTreeWidget* regionList = w_->tilePicker().regionList();
        QTreeWidgetItem* item = regionList->topLevelItem(gw::regionIndex(code) - 1);
        QVERIFY(item);
        QCOMPARE(item->text(0), QString::fromLatin1(code));
        // visualItemRect gives an empty rectangle for a row out of view, so the row is scrolled in
        // before its centre is clicked.
        regionList->scrollToItem(item);
        QTest::mouseClick(regionList->viewport(), Qt::LeftButton, {},
                          regionList->visualItemRect(item).center());
    }

    // Press and release are sent as two events, which is how the tile label takes a click. The
    // button can be chosen, so the tests can show that any button picks.
    void clickTile(int i, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(w_->tilePicker().tileLabel(static_cast<std::size_t>(i)), button);
        QTest::mouseRelease(w_->tilePicker().tileLabel(static_cast<std::size_t>(i)), button);
    }

    // Box 0 holds the latitude correction and box 1 the longitude one.
    QLineEdit* lat() { return w_->tilePicker().coordinateBox(0); }
    QLineEdit* lon() { return w_->tilePicker().coordinateBox(1); }

private slots:
    void init() {
        QVERIFY(app_.isValid());
        // No settings file at start-up means every test begins with the default tables.
        QFile::remove(settingsFile());
        messages_.clear();
        questions_.clear();
        answer_ = true;
        makeWindow();
    }
    void cleanup() { w_.reset(); }

    void outlineMapOfGreatBritain() {
        initResources();
        const QImage map(QStringLiteral(":/gb_outline.png"));
        QCOMPARE(map.size(), QSize(177, 239));
        QCOMPARE(QColor(map.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(map.pixel(176, 238)), QColor(Qt::white));
        int teal = 0;
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                teal += QColor(map.pixel(x, y)) == QColor(0, 102, 102);
        // 177 × 239 = 42303 pixels, so more than 5287 must be teal.
        QVERIFY(teal > map.width() * map.height() / 8); // a silhouette, not a speck
    }

    void startupBuildsTheListAndThePicker() {
        QTreeWidget* regionList = w_->tilePicker().regionList();
        QCOMPARE(regionList->topLevelItemCount(), 55);
        QCOMPARE(regionList->topLevelItem(0)->text(0), QStringLiteral("HP"));
        QCOMPARE(regionList->topLevelItem(54)->text(0), QStringLiteral("TV"));
        QCOMPARE(regionList->headerItem()->text(0), QStringLiteral("Region"));
        // The layer box offers 1 to 31 and starts on 10.
        QCOMPARE(w_->outputPanel().layerBox()->count(), 31);
        QCOMPARE(w_->outputPanel().layerBox()->itemText(0), QStringLiteral("1"));
        QCOMPARE(w_->outputPanel().layerBox()->itemText(30), QStringLiteral("31"));
        QCOMPARE(w_->outputPanel().layerBox()->currentText(), QStringLiteral("10"));
        const QRect g0 = w_->tilePicker().tileLabel(0)->geometry();
        // Tiles sit in columns of ten: j / 10 steps right and j % 10 steps up. Tile 37, for
        // example, is three widths right of tile 0 and seven heights above it.
        for (int j = 0; j < 100; ++j) {
            gw::TileLabel* l = w_->tilePicker().tileLabel(static_cast<std::size_t>(j));
            QVERIFY(l);
            QVERIFY(l->isVisible());
            QCOMPARE(l->text(), QString::number(j));
            QCOMPARE(l->objectName(), QStringLiteral("lab2_%1").arg(j));
            QCOMPARE(l->geometry().left(), g0.left() + (j / 10) * g0.width());
            QCOMPARE(l->geometry().top(), g0.top() - (j % 10) * g0.height());
            // This light cyan is the colour before any region is chosen; the gw colour constants
            // are only used once a region is painted.
            QCOMPARE(tileColour(*w_, j), QColor(192, 255, 255));
        }
        QCOMPARE(w_->tilePicker().outlineMap()->pixmap().size(),
                 QSize(177, 239)); // the outline map
        QCOMPARE(w_->state.selectedRegion, -1);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("-"));
        QVERIFY(messages_.empty());
        // Without a settings file the tables hold their defaults.
        QCOMPARE(w_->grid.lonCorrections[36][55], -0.00116f);
    }

    void regionClickSelectsTheRegionAtItsPosition() {
        clickRegion("SN");
        QCOMPARE(w_->state.selectedRegion, 36);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("SN"));
        QCOMPARE(w_->tilePicker().selectionLabel(2)->text(), QStringLiteral("-"));
        // SN has an empty list: every tile is sea, its default tile is corrected.
        QCOMPARE(tileColour(*w_, 0), qc(gw::kSeaColour));
        QCOMPARE(tileColour(*w_, 55), qc(gw::kCorrectedColour));
        clickRegion("NS");
        QCOMPARE(w_->state.selectedRegion, 22);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("NS"));
        QCOMPARE(w_->tilePicker().regionList()->currentItem()->text(0), QStringLiteral("NS"));
        QCOMPARE(tileColour(*w_, 5), qc(gw::kSeaColour));
        QCOMPARE(tileColour(*w_, 4), qc(gw::kLandColour));
        // A region chosen with the keyboard counts as a click.
        w_->tilePicker().regionList()->setFocus();
        // Down moves the current row from NS (22) to NT (23), and the picker takes that as a click
        // on NT.
        QTest::keyClick(w_->tilePicker().regionList(), Qt::Key_Down);
        QCOMPARE(w_->state.selectedRegion, 23);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("NT"));
    }

    void tileClickBeforeARegionDoesNothing() {
        // With no region chosen the click is ignored: no tile, empty boxes, colour unchanged.
        clickTile(37);
        QCOMPARE(w_->state.selectedTile, -1);
        QCOMPARE(w_->tilePicker().selectionLabel(2)->text(), QStringLiteral("-"));
        QVERIFY(lat()->text().isEmpty());
        QVERIFY(lon()->text().isEmpty());
        QCOMPARE(tileColour(*w_, 37), QColor(192, 255, 255));
        // Save, Paste and typing do nothing without a tile either.
        QTest::mouseClick(w_->tilePicker().pasteButton(), Qt::LeftButton);
        QTest::keyClick(lat(), Qt::Key_A);
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QVERIFY(!w_->state.dirty);
        // Save with nothing picked must not create the settings file.
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void tileClickShowsItsCorrection() {
        clickRegion("SH");
        // SH is region 32. Its tile 55 loads the default corrections shown in the boxes.
        clickTile(55, Qt::RightButton); // any button
        QCOMPARE(w_->state.selectedTile, 55);
        QCOMPARE(w_->tilePicker().selectionLabel(2)->text(), QStringLiteral("55"));
        QCOMPARE(lat()->text(), QStringLiteral("0.0003"));
        QCOMPARE(lon()->text(), QStringLiteral("-0.004"));
        QCOMPARE(tileColour(*w_, 55), qc(gw::kPickedColour));
        QCOMPARE(tileColour(*w_, 0), qc(gw::kSeaColour));
        QCOMPARE(tileColour(*w_, 22), qc(gw::kLandColour));
        clickTile(22);
        QCOMPARE(lat()->text(), QStringLiteral("0"));
        // Picking 22 repaints 55 from picked to corrected, because it keeps a correction.
        QCOMPARE(tileColour(*w_, 55), qc(gw::kCorrectedColour)); // repainted
    }

    void choosingARegionEmptiesTheBoxes() {
        clickRegion("SU");
        clickTile(55);
        QVERIFY(!lat()->text().isEmpty());
        // Choosing the region already shown still resets the tile and empties both boxes.
        clickRegion("SU");
        QVERIFY(lat()->text().isEmpty());
        QVERIFY(lon()->text().isEmpty());
        QCOMPARE(w_->state.selectedTile, -1);
        QTest::mouseClick(w_->tilePicker().saveButton(),
                          Qt::LeftButton); // no tile: nothing is saved
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void typingMarksTheTileUnsaved() {
        clickRegion("SU");
        clickTile(55);
        QVERIFY(!w_->state.dirty);
        lon()->setFocus();
        // Backspace at the end of "-0.00146" takes off the last digit. The text check below proves
        // the key reached the box and was not only seen by the filter.
        QTest::keyClick(lon(), Qt::Key_Backspace);
        QCOMPARE(tileColour(*w_, 55), qc(gw::kUnsavedColour));
        QVERIFY(w_->state.dirty);
        QCOMPARE(lon()->text(), QStringLiteral("-0.0014")); // "-0.00146": the key reached the box
        // A key that produces no character marks nothing.
        answer_ = false;
        // answer_ is false, so the question is answered No and the edit is dropped before tile 54
        // is shown.
        clickTile(54); // No: the edit is dropped
        QVERIFY(!w_->state.dirty);
        QTest::keyClick(lat(), Qt::Key_Left);
        QTest::keyClick(lat(), Qt::Key_Tab);
        QVERIFY(!w_->state.dirty);
        // Only a key that produces a character marks the tile; Left and Tab above did not.
        QTest::keyClick(lat(), Qt::Key_1);
        QVERIFY(w_->state.dirty);
    }

    void saveWithEmptyBoxesStoresZeros() {
        clickRegion("SH");
        clickTile(55);
        lat()->clear();
        lon()->clear();
        // clear() alone does not mark the tile unsaved, so a key is sent to do it.
        QTest::keyClick(lat(), Qt::Key_Backspace); // marks the tile unsaved
        QVERIFY(w_->state.dirty);
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QCOMPARE(lat()->text(), QStringLiteral("0"));
        QCOMPARE(lon()->text(), QStringLiteral("0"));
        QCOMPARE(w_->grid.latCorrections[32][55], 0.0f);
        QCOMPARE(w_->grid.lonCorrections[32][55], 0.0f);
        QVERIFY(!w_->state.dirty);
        // The saved colour lasts only until the next repaint, as the click on 54 shows below.
        QCOMPARE(tileColour(*w_, 55), qc(gw::kSavedColour));
        QVERIFY(messages_.empty());
        // The whole file was written, with the tile's zeros and the region.
        const QList<QByteArray> lines = readFile(settingsFile()).split('\n');
        // Every line ends in "\r\n", so split('\n') leaves one empty piece after the last newline:
        // kSettingsLines + 1 pieces.
        QCOMPARE(lines.size(), gw::kSettingsLines + 1);
        // Pieces are numbered from 0, so index n - 1 is file line n. Both the piece at
        // correctionLine(32, 55) - 1 and the next one hold zero.
        QCOMPARE(lines[gw::correctionLine(32, 55) - 1], QByteArray(" 0 \r"));
        QCOMPARE(lines[gw::correctionLine(32, 55)], QByteArray(" 0 \r"));
        QCOMPARE(lines[11320], QByteArray("SH\r"));
        QCOMPARE(lines[11321], QByteArray(" 32 \r"));
        // After the next repaint the tile shows land again.
        clickTile(54);
        QCOMPARE(tileColour(*w_, 55), qc(gw::kLandColour));
    }

    void saveStoresTheValuesInSinglePrecision() {
        clickRegion("TV");
        clickTile(49);
        // The leading number is read and the rest ignored. The box keeps its text, while "abc"
        // reads as nothing and is rewritten as "0".
        lat()->setText(QStringLiteral("0.00012345678 and text"));
        lon()->setText(QStringLiteral("abc"));
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QCOMPARE(w_->grid.latCorrections[55][49], 0.00012345678f);
        QCOMPARE(w_->grid.lonCorrections[55][49], 0.0f);
        QCOMPARE(lat()->text(), QStringLiteral("0.00012345678 and text"));
        QCOMPARE(lon()->text(), QStringLiteral("0"));
        // A latitude alone does not mark the tile corrected.
        clickTile(59);
        // Tile 49 has a latitude but a zero longitude, and stays land-coloured.
        QCOMPARE(tileColour(*w_, 49), qc(gw::kLandColour));
        clickTile(49);
        // When picked again the box shows the stored float, without the trailing text.
        QCOMPARE(lat()->text(), QStringLiteral("0.00012345678"));
    }

    void saveResetsABoxSinglePrecisionCannotHold() {
        // Numbers a double holds but a float does not: each box is reset to "0" and stores 0.
        const struct {
            const char* lat;
            const char* lon;
        } cases[] = {{"1e39", "0.0001"}, {"0.0001", "-1e300 degrees"}, {"3.5e38", "-3.5e38"}};
        for (const auto& c : cases) {
            clickRegion("TV");
            clickTile(49);
            lat()->setText(QString::fromLatin1(c.lat));
            lon()->setText(QString::fromLatin1(c.lon));
            QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
            const auto kept = [](const char* text) { return QString(text) == "0.0001"; };
            QCOMPARE(lat()->text(), kept(c.lat) ? QString(c.lat) : QStringLiteral("0"));
            QCOMPARE(lon()->text(), kept(c.lon) ? QString(c.lon) : QStringLiteral("0"));
            QCOMPARE(w_->grid.latCorrections[55][49], kept(c.lat) ? 0.0001f : 0.0f);
            QCOMPARE(w_->grid.lonCorrections[55][49], kept(c.lon) ? 0.0001f : 0.0f);
        }
        // An out-of-range value is reset without any message box.
        QVERIFY(messages_.empty());
    }

    void failedSaveKeepsTheEditsUnsaved() {
        // A folder, not empty, stands where the settings file would be written.
        QFile::remove(settingsFile());
        // A folder that is not empty cannot be replaced by the file, so writing the settings
        // fails.
        QVERIFY(QDir().mkpath(settingsFile() + QStringLiteral("/in the way")));
        clickRegion("SU");
        clickTile(55);
        QTest::keyClick(lat(), Qt::Key_1);
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QCOMPARE(messages_.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages_[0]).contains(QStringLiteral("dadodo.dat")));
        QVERIFY(w_->state.dirty);
        QCOMPARE(tileColour(*w_, 55), qc(gw::kUnsavedColour));
        QVERIFY(QFileInfo(settingsFile()).isDir());
        // QFile::remove in the next init does not delete a folder, so it is removed here or later
        // tests would fail to save.
        QDir(settingsFile()).removeRecursively();
    }

    void copyAndPaste() {
        clickRegion("SU");
        clickTile(55);
        // Copy takes the box values of SU tile 55 and changes nothing, so the tile stays saved.
        QTest::mouseClick(w_->tilePicker().copyButton(), Qt::LeftButton); // Copy
        QVERIFY(!w_->state.dirty);
        clickTile(44);
        QCOMPARE(lat()->text(), QStringLiteral("0"));
        QTest::mouseClick(w_->tilePicker().pasteButton(), Qt::LeftButton); // Paste
        QCOMPARE(lat()->text(), QStringLiteral("0.00052"));
        QCOMPARE(lon()->text(), QStringLiteral("-0.00146"));
        QCOMPARE(tileColour(*w_, 44), qc(gw::kUnsavedColour));
        QVERIFY(w_->state.dirty);
        // SU is region 42. Paste only fills the boxes; the table keeps 0 until Save.
        QCOMPARE(w_->grid.latCorrections[42][44], 0.0f); // the tables change on Save
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QCOMPARE(w_->grid.latCorrections[42][44], 0.00052f);
    }

    void pasteBeforeCopyEmptiesTheBoxes() {
        clickRegion("SU");
        clickTile(55);
        // Nothing was copied, so Paste fills both boxes with empty text and still marks the tile
        // unsaved.
        QTest::mouseClick(w_->tilePicker().pasteButton(), Qt::LeftButton);
        QVERIFY(lat()->text().isEmpty());
        QVERIFY(lon()->text().isEmpty());
        QCOMPARE(tileColour(*w_, 55), qc(gw::kUnsavedColour));
        QVERIFY(w_->state.dirty);
    }

    void unsavedEditsThenARegionClick() {
        clickRegion("SU");
        clickTile(55);
        // setText does not mark the tile; the key after it appends a 0, giving "0.50", and does.
        lat()->setText(QStringLiteral("0.5"));
        QTest::keyClick(lat(), Qt::Key_0);
        QVERIFY(w_->state.dirty);

        answer_ = true; // Yes: keep the old region and the edits
        clickRegion("NS");
        QCOMPARE(questions_.size(), std::size_t(1));
        QCOMPARE(questions_[0],
                 std::string("New values have not been saved.Do you wish to save them first?"));
        QCOMPARE(w_->state.selectedRegion, 42);
        // Yes restores the list's current row to SU, so the list, caption and state all still
        // agree.
        QCOMPARE(w_->tilePicker().regionList()->currentItem()->text(0), QStringLiteral("SU"));
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("SU"));
        QCOMPARE(w_->state.selectedTile, 55);
        QCOMPARE(lat()->text(), QStringLiteral("0.50"));
        QVERIFY(w_->state.dirty);
        QCOMPARE(tileColour(*w_, 55), qc(gw::kUnsavedColour));

        answer_ = false; // No: drop the edits and show the new region
        clickRegion("NS");
        QCOMPARE(questions_.size(), std::size_t(2));
        QCOMPARE(w_->state.selectedRegion, 22);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("NS"));
        QVERIFY(!w_->state.dirty);
        QVERIFY(lat()->text().isEmpty());
        // No drops the edit, so the table keeps SU's default and no file is written.
        QCOMPARE(w_->grid.latCorrections[42][55], 0.00052f);
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void unsavedEditsThenATileClick() {
        clickRegion("SU");
        clickTile(55);
        QTest::keyClick(lon(), Qt::Key_5);
        answer_ = true;
        clickTile(56);
        QCOMPARE(w_->state.selectedTile, 55);
        QCOMPARE(w_->tilePicker().selectionLabel(2)->text(), QStringLiteral("55"));
        // The 5 typed at the end of "-0.00146" is kept, and Yes leaves tile 55 picked.
        QCOMPARE(lon()->text(), QStringLiteral("-0.001465"));
    }

    void mapNumberTakesDigitsAndBackspaceOnly() {
        QLineEdit* t3 = w_->outputPanel().mapNumberBox();
        t3->setText(QStringLiteral("1111"));
        t3->setFocus();
        t3->end(false);
        // Only the digits 2, 3 and 9 pass the filter, giving "1111239".
        QTest::keyClicks(t3, QStringLiteral("2a b-3Z+.9"));
        QCOMPARE(t3->text(), QStringLiteral("1111239"));
        QTest::keyClick(t3, Qt::Key_Backspace);
        QCOMPARE(t3->text(), QStringLiteral("111123"));
        QTest::keyClick(t3, Qt::Key_Minus);
        QTest::keyClick(t3, Qt::Key_Space);
        QCOMPARE(t3->text(), QStringLiteral("111123"));
        QTest::keyClick(t3, Qt::Key_Home); // keys that produce no character still work
        QTest::keyClick(t3, Qt::Key_7);
        QCOMPARE(t3->text(), QStringLiteral("7111123"));
        // At most eight digits: a ninth is refused, typed or pasted.
        QTest::keyClicks(t3, QStringLiteral("45"));
        QCOMPARE(t3->text(), QStringLiteral("74111123"));
        t3->selectAll();
        // A nine-digit insert over the selection is refused whole, so the text stays as it was;
        // the seven-digit insert below is taken.
        t3->insert(QStringLiteral("123456789"));
        QCOMPARE(t3->text(), QStringLiteral("74111123"));
        t3->selectAll();
        t3->insert(QStringLiteral("8765432"));
        QCOMPARE(t3->text(), QStringLiteral("8765432"));
    }

    void regionListIsStriped() {
        const QImage& img = w_->tilePicker().listBackground();
        QVERIFY(!img.isNull());
        const int n = 55;
        // One band per region, all of equal height h.
        QCOMPARE(img.height() % n, 0);
        const int h = img.height() / n;
        QVERIFY(h > 2);
        // Row 0 grey with a separator on top, row 1 white, ..., the last row untouched white.
        QCOMPARE(QColor(img.pixel(1, 0)), QColor(100, 100, 100));
        QCOMPARE(QColor(img.pixel(1, h / 2)), QColor(233, 233, 233));
        QCOMPARE(QColor(img.pixel(1, h)), QColor(100, 100, 100));
        QCOMPARE(QColor(img.pixel(1, h + h / 2)), QColor(255, 255, 255));
        QCOMPARE(QColor(img.pixel(1, 2 * h + h / 2)), QColor(233, 233, 233));
        QCOMPARE(QColor(img.pixel(1, 53 * h)), QColor(100, 100, 100));
        QCOMPARE(QColor(img.pixel(1, 53 * h + h / 2)), QColor(255, 255, 255));
        QCOMPARE(QColor(img.pixel(1, 54 * h)), QColor(255, 255, 255));
        QCOMPARE(QColor(img.pixel(1, 54 * h + h / 2)), QColor(255, 255, 255));
        // The list shows the bands behind its rows.
        QTreeWidget* regionList = w_->tilePicker().regionList();
        regionList->scrollToTop();
        const QImage shot = regionList->viewport()->grab().toImage();
        const QRect second = regionList->visualItemRect(regionList->topLevelItem(2));
        // Row 2 falls on a grey band, and its top edge on a separator line.
        QCOMPARE(QColor(shot.pixel(regionList->viewport()->width() - 3, second.center().y())),
                 QColor(233, 233, 233));
        QCOMPARE(QColor(shot.pixel(regionList->viewport()->width() - 3, second.top())),
                 QColor(100, 100, 100));
    }

    void settingsFileRestoresTheRegionAndTheTables() {
        clickRegion("SU");
        clickTile(54);
        lat()->setText(QStringLiteral("0.25"));
        lon()->setText(QStringLiteral("-0.5"));
        w_->outputPanel().mapNumberBox()->setText(QStringLiteral("12345678"));
        // Save writes the file even though setText left the tile clean.
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        QVERIFY(QFile::exists(settingsFile()));
        // Closing writes the file again, so the new window reads what the closing sequence left.
        w_->close(); // the closing sequence writes the file again
        makeWindow();
        QCOMPARE(w_->state.selectedRegion, 42);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QStringLiteral("SU"));
        // The picked tile comes back too (system/gridwell.ini), with its values in the boxes.
        QCOMPARE(w_->tilePicker().selectionLabel(2)->text(), QStringLiteral("54"));
        QCOMPARE(lat()->text(), QStringLiteral("0.25"));
        QCOMPARE(w_->tilePicker().regionList()->currentItem()->text(0), QStringLiteral("SU"));
        // The tables come back in single precision, as saved.
        QCOMPARE(w_->grid.latCorrections[42][54], 0.25f);
        QCOMPARE(w_->grid.lonCorrections[42][54], -0.5f);
        QCOMPARE(w_->outputPanel().mapNumberBox()->text(), QStringLiteral("12345678"));
        // Restoring the region and tile repaints the picker, so tile 54 is picked and tile 0 is
        // land.
        QCOMPARE(tileColour(*w_, 54), qc(gw::kPickedColour)); // the picker was repainted
        QCOMPARE(tileColour(*w_, 0), qc(gw::kLandColour));
        QVERIFY(messages_.empty());
    }

    void shortSettingsFileLeavesThePickerUnpainted() {
        clickRegion("SU");
        clickTile(54);
        QTest::mouseClick(w_->tilePicker().saveButton(), Qt::LeftButton);
        w_.reset();
        QByteArray bytes = readFile(settingsFile());
        // The last six bytes of the file are cut off.
        bytes.chop(6); // the last reserved line is gone
        {
            QFile f(settingsFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        messages_.clear();
        makeWindow(); // the message hook is in place before start-up runs
        QCOMPARE(messages_.size(), std::size_t(1));
        const QString text = QString::fromStdString(messages_[0]);
        QVERIFY(text.contains(QStringLiteral("dadodo.dat")));
        QVERIFY(text.contains(QStringLiteral("ends before line 11333")));
        // The region is read before the file runs short, so it still comes back as SU (42).
        QCOMPARE(w_->state.selectedRegion, 42);              // read before the missing line
        // The failed read leaves every tile in the colour it has before any region is painted.
        QCOMPARE(tileColour(*w_, 0), QColor(192, 255, 255)); // but not repainted
        QCOMPARE(tileColour(*w_, 55), QColor(192, 255, 255));
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot, with init and cleanup around each
// one. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TilePickerTest)
#include "tilepicker_test.moc"
