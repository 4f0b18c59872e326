// The main window: its controls and menus, start-up, Open and the recent files, the closing
// question, STOP, the progress bar, the busy pointer and the command guard.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "grid/gridtables.h"
#include "grid/settingsfile.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "shape/fixtures.h"
#include "widgets/folderlist.h"
#include "widgets/tilelabel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;
using gw::test::writeFile;

namespace {

// Records every message box and answers questions with `answer`.
struct Boxes {
    // Holds each box's text in order of arrival, so a test can compare the whole sequence or check
    // that it stayed empty to prove no box appeared.
    std::vector<std::string> texts;
    // Returned for every box, plain messages included; a question reads true as Yes or OK.
    bool answer = true;
    // Replaces the window's messageHook, so boxes are recorded instead of shown. The lambda
    // captures this, so the Boxes must stay alive while the window can still raise a box.
    void attach(MainWindow& w) {
        // The Box kind is ignored: a message, a yes/no question and an OK/Cancel question are all
        // recorded the same way, as messagesGoThroughTheHook shows.
        w.qtHost().messageHook = [this](QtHost::Box, const std::string& text) {
            texts.push_back(text);
            return answer;
        };
    }
};

// A minimal Polish-format map: a header section and one two-point polyline, with CRLF line ends.
// Tests write it wherever they need a file that opens without any message.
const QByteArray kSmallMap = "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n"
                             "[POLYLINE]\r\nType=0x5\r\nLabel=road\r\n"
                             "Data0=(51.00000,-1.00000),(51.10000,-1.10000)\r\n[END]\r\n";

} // namespace

// Qt Test runs init before and cleanup after each private slot, so every test below starts with a
// new window started over an empty temporary program folder.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Every test gets a fresh program folder.
    std::unique_ptr<QTemporaryDir> dir_;
    // The window under test. cleanup destroys it before the folder it was started over is removed.
    std::unique_ptr<MainWindow> w_;
    // Reset and attached again in init, so an answer set by one test never leaks into the next.
    Boxes boxes_;

    // Path of a file directly inside the program folder, where tests place their maps.
    QString appFile(const QString& name) const { return dir_->filePath(name); }
    // Absolute form of the folder, because the window reports absolute paths (untitled.mp,
    // imgFolder, the converted .mp).
    QString appPath() const { return QDir(dir_->path()).absolutePath(); }

private slots:
    // Builds the folder, the recorder and the window in that order, then starts the window over
    // the folder.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Clears any recorded texts and restores answer to true.
        boxes_ = Boxes{};
        w_ = std::make_unique<MainWindow>();
        boxes_.attach(*w_); // before start-up: its messages are recorded too
        // Start-up runs here, so every test sees the state it leaves: the system folder, the
        // defaults and the empty recent slots.
        w_->start(dir_->path());
    }
    // The window goes first and the folder second, the reverse of the order in which init creates
    // them.
    void cleanup() {
        w_.reset();
        dir_.reset();
    }

    // Checks each control's rectangle in client-area pixels against a table, then checks that
    // every other named control exists.
    void controlsAtTheirPlaces() {
        const struct {
            const char* name;
            QRect rect; // pixels inside the client area (twips / 15); backprog: inside its frame
        } cases[] = {
            {"p1", {331, 8, 239, 202}},
            {"lv1", {126, 58, 172, 151}},
            {"Command1", {278, 21, 38, 21}},
            {"Text11_0", {386, 388, 86, 21}},
            {"File1", {609, 258, 125, 197}},
            {"lab2_0", {100, 421, 20, 18}},
            {"fraBottomFrame", {761, 10, 119, 16}},
            {"backprog", {0, 1, 119, 12}},
            {"Combo2", {667, 102, 219, 19}},
            {"Shape1_0", {6, 222, 577, 264}},
            {"Dir1", {774, 325, 116, 105}},
        };
        // The widget named "client" is the reference for all the positions except backprog.
        const auto* client = w_->findChild<QWidget*>(QStringLiteral("client"));
        QVERIFY(client);
        for (const auto& c : cases) {
            auto* widget = w_->findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(widget, c.name);
            // The controls sit in their work areas; the places are the client area's.
            const QWidget* frame = widget->parentWidget();
            // backprog is the only case measured against its direct parent rather than the client
            // area.
            const QWidget* within = qstrcmp(c.name, "backprog") == 0 ? frame : client;
            // mapTo gives the top-left corner relative to `within`, and the size comes from the
            // widget itself. For example, Command1 must start at (278, 21) and be 38 by 21.
            QCOMPARE(QRect(widget->mapTo(within, QPoint(0, 0)), widget->size()), c.rect);
        }
        // Every control array element and single control is there under its name.
        for (const char* name :
             {"Label7_0", "Label7_1", "Label7_2", "Label7_3", "Label2_0", "Label2_1",  "Label2_2",
              "Label4",   "Command5", "List1",    "Label5_0", "lv2",      "Label6_1",  "Label6_2",
              "Shape2",   "Image1",   "Line1_0",  "Line1_3",  "Label3_0", "Label3_3",  "Text11_1",
              "Command3", "Command7", "Command4", "Command8", "Pic1",     "progimage", "Label9",
              "Text1",    "Command2", "Label1_0", "Label1_1", "Combo1",   "Text3",     "Drive1",
              "Command6", "Shape1_2", "Shape1_3", "Shape1_4", "sb1"})
            QVERIFY2(w_->findChild<QWidget*>(QString::fromLatin1(name)), name);
        // The window's own object name and caption.
        QCOMPARE(w_->objectName(), QStringLiteral("f1"));
        QCOMPARE(w_->windowTitle(), QStringLiteral("Gridwell"));
        // The accessible names tell the latitude box apart from the longitude box, and the target
        // box from the map number box.
        QCOMPARE(w_->tilePicker().coordinateBox(0)->accessibleName(), QStringLiteral("Lat"));
        QCOMPARE(w_->tilePicker().coordinateBox(1)->accessibleName(), QStringLiteral("Lon"));
        QCOMPARE(w_->outputPanel().targetBox()->accessibleName(), QStringLiteral("Target"));
        QCOMPARE(w_->outputPanel().mapNumberBox()->accessibleName(), QStringLiteral("img:"));
        QCOMPARE(w_->outputPanel().mapNumberBox()->accessibleDescription(),
                 QStringLiteral("Text3"));
        // The STOP and ">>" buttons are found through the source area, not by their object names.
        QCOMPARE(w_->source().stopButton()->text(), QStringLiteral("STOP"));
        QCOMPARE(w_->source().openButton()->text(), QStringLiteral(">>"));
        // The activity label already holds its text at start, although startupState shows that it
        // is hidden.
        QCOMPARE(w_->outputPanel().activityLabel()->text(), QStringLiteral("Loading..."));
        QVERIFY(w_->tilePicker().tileLabel(0));
        // Fixed texts of two of the Label7 elements.
        QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Label7_2"))->text(), QStringLiteral("4"));
        QCOMPARE(w_->findChild<QLabel*>(QStringLiteral("Label7_3"))->text(), QStringLiteral("3"));
    }

    // Checks the menu bar, the File menu's order and numbering, the Preferences and Help entries,
    // and the img list's pop-up menu.
    void menus() {
        const QStringList top = {QStringLiteral("&File"), QStringLiteral("&Preferences"),
                                 QStringLiteral("&Help")};
        QStringList bar;
        for (QAction* a : w_->menuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, top);

        // The raw File menu has 17 actions. The loops below compare them against fileEntry
        // numbers, so the three extra actions are first taken out.
        QList<QAction*> file = w_->menus().fileMenu()->actions();
        // mf(2) to mf(15), Open Folder... after Open, Build Great Britain... and a separator
        // before Exit
        QCOMPARE(file.size(), 17);
        // Open Folder... sits at index 1, right after Open, and is removed so that the rest lines
        // up with fileEntry(2) onward.
        QCOMPARE(file[1]->objectName(), QStringLiteral("mfOpenFolder"));
        QCOMPARE(file[1]->text(), QStringLiteral("Open &Folder..."));
        // After that removal, index 8 is Build Great Britain... and index 9 is the separator
        // before Exit; both are removed.
        file.removeAt(1);
        QCOMPARE(file[8]->objectName(), QStringLiteral("mfNational"));
        QVERIFY(file[9]->isSeparator());
        // Fourteen actions remain. Indices 0 to 9 are fileEntry(2) to fileEntry(11), alternating a
        // caption and a separator, and indices 10 to 13 are the recent slots fileEntry(12) to
        // fileEntry(15).
        file.remove(8, 2);
        const QStringList captions = {
            "&Open", "", "&Save", "", "&About", "", "Check for &Updates", "", "E&xit", ""};
        // Index i maps to entry i + 2. For example, i = 8 is fileEntry(10), which is Exit; odd
        // indices are separators whose captions are not compared.
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(file[i], w_->menus().fileEntry(static_cast<std::size_t>(i + 2)));
            QCOMPARE(file[i]->isSeparator(), i % 2 == 1);
            if (i % 2 == 0)
                QCOMPARE(file[i]->text(), captions[i]);
        }
        for (int i = 12; i <= 15; ++i) { // four recent entries, present while empty
            QCOMPARE(file[i - 2], w_->menus().fileEntry(static_cast<std::size_t>(i)));
            QVERIFY(!w_->menus().fileEntry(static_cast<std::size_t>(i))->isSeparator());
            QVERIFY(w_->menus().fileEntry(static_cast<std::size_t>(i))->text().isEmpty());
        }
        // The Settings entry and the Help entries, where index 1 is a separator.
        QCOMPARE(w_->menus().settingsEntry()->text(), QStringLiteral("&Settings"));
        QCOMPARE(w_->menus().helpEntry(0)->text(), QStringLiteral("&Manual"));
        QVERIFY(w_->menus().helpEntry(1)->isSeparator());
        QCOMPARE(w_->menus().helpEntry(2)->text(), QStringLiteral("&Online"));
        // The img list's pop-up menu offers Display, a separator and Delete.
        QCOMPARE(w_->outputPanel().imgListEntry(0)->text(),
                 QStringLiteral("Display (on GPSMapEdit)"));
        QVERIFY(w_->outputPanel().imgListEntry(1)->isSeparator());
        QCOMPARE(w_->outputPanel().imgListEntry(2)->text(), QStringLiteral("Delete"));
        // The pop-up is not a top-level menu of the bar.
        QVERIFY(!w_->menuBar()->actions().contains(w_->outputPanel().imgListMenu()->menuAction()));
    }

    // Checks the state that start-up leaves when the program folder has no settings file.
    void startupState() {
        // The target defaults to untitled.mp inside the program folder.
        QCOMPARE(w_->outputPanel().targetBox()->text(), appPath() + "/untitled.mp");
        // Start-up creates the system folder, where the settings file is later written.
        QVERIFY(QDir(appPath()).exists(QStringLiteral("system")));
        // With no settings file, the woodland box holds four choices and the last one is selected.
        QCOMPARE(w_->outputPanel().woodlandBox()->count(), 4);
        QCOMPARE(w_->outputPanel().woodlandBox()->itemText(0),
                 QStringLiteral("Forest (City Park:0x17)"));
        QCOMPARE(w_->outputPanel().woodlandBox()->itemText(3), QStringLiteral("Forest (0x50)"));
        QCOMPARE(w_->outputPanel().woodlandBox()->currentText(), QStringLiteral("Forest (0x50)"));
        // The version, the region index and the tile index all start from fixed values.
        QCOMPARE(w_->state.programVersion, 0.3f);
        QCOMPARE(w_->state.selectedRegion, -1);
        QCOMPARE(w_->state.selectedTile, -1);
        // The IMG folder defaults to the program folder, and the img list follows it.
        QCOMPARE(QString::fromStdString(w_->state.imgFolder), appPath());
        QCOMPARE(w_->outputPanel().imgList()->folder(), appPath());
        QVERIFY(!w_->stopRequested);
        QVERIFY(w_->outputPanel().progressBar()->isHidden());
        QVERIFY(w_->outputPanel().activityLabel()->isHidden());
        // The region list uses a fixed font family and size.
        QCOMPARE(w_->tilePicker().regionList()->font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(w_->tilePicker().regionList()->font().pointSizeF(), 10.0);
        // A first start with no settings file shows no message.
        QVERIFY(boxes_.texts.empty());
    }

    // Writes a settings file with settingsText into system/dadodo.dat, starts a separate window
    // over that folder, and checks what start-up takes from the file.
    void startupLaysTheSettingsFileOver() {
        const struct {
            const char* woodland;
            const char* shown;
        } cases[] = {
            {"Oak wood", "Forest (City Park:0x17)"}, // no type code: replaced
            {"Custom (0x1a)", "Custom (0x1a)"},
        };
        // Each case gets its own folder and its own window, so nothing carries over from one case
        // to the next.
        for (const auto& c : cases) {
            QTemporaryDir dir;
            const QString app = QDir(dir.path()).absolutePath();
            QVERIFY(QDir(app).mkpath(QStringLiteral("system")));
            QVERIFY(QDir(app).mkpath(QStringLiteral("imgs")));
            const QString kept = app + "/kept.mp";
            writeFile(kept, kSmallMap);

            gw::SettingsData data;
            data.programVersion = 0.9f;
            // The four recent slots hold an existing file, a missing file and two empty entries.
            data.recent = {kept.toStdString(), (app + "/gone.mp").toStdString(), "", ""};
            data.woodland = c.woodland;
            data.imgFolder = (app + "/imgs").toStdString();
            data.openDialogFolder = app.toStdString();
            gw::GridTables grid;
            // settingsText needs the grid tables as well as the data; the defaults are used here.
            gw::setDefaultTables(grid);
            writeFile(app + "/system/dadodo.dat",
                      QByteArray::fromStdString(gw::settingsText(data, grid)));

            // A local window is used because w_ was already started by init, before this file
            // existed.
            MainWindow w;
            Boxes boxes;
            boxes.attach(w);
            w.start(app);
            // Neither the missing recent file nor an unknown woodland name raises a message.
            QVERIFY(boxes.texts.empty());
            QCOMPARE(w.outputPanel().woodlandBox()->currentText(), QString::fromLatin1(c.shown));
            QCOMPARE(w.state.programVersion, 0.3f); // this program's version, whatever was saved
            QCOMPARE(w.menus().fileEntry(12)->text(), kept);
            QCOMPARE(w.menus().fileEntry(13)->text(), QStringLiteral(" ")); // a missing file's slot
            // The saved IMG folder drives the folder list and the img list as well as the state.
            QCOMPARE(QString::fromStdString(w.state.imgFolder), app + "/imgs");
            QCOMPARE(w.outputPanel().folderList()->path(), app + "/imgs");
            QCOMPARE(w.outputPanel().imgList()->folder(), app + "/imgs");
            QCOMPARE(w.state.selectedTile, -1);
        }
    }

    // openDialogHook replaces the file dialog; returning an empty string stands for Cancel.
    void cancelledOpenDoesNothing() {
        int asked = 0;
        w_->openDialogHook = [&] {
            ++asked;
            return QString();
        };
        // fileEntry(2) is Open, as the menus test shows.
        w_->menus().fileEntry(2)->trigger();
        // The test waits on the window before checking, so the state it reads is final.
        gw::test::waitForJob(*w_);
        QCOMPARE(asked, 1);
        QVERIFY(w_->state.currentFile.empty());
        QVERIFY(w_->state.recent[0].empty());
        QVERIFY(w_->source().sourceNameLabel()->text().isEmpty());
        QVERIFY(boxes_.texts.empty());
        // ">>" is Open too.
        w_->source().openButton()->click();
        QCOMPARE(asked, 2);
    }

    // A wildcard pattern, a missing file and a blank name each go through both Open and openFile.
    void rejectedNamesAreIgnoredSilently() {
        w_->state.correctionApplied = true;
        for (const QString& name : {appFile("*.mp"), appFile("missing.mp"), QString(" ")}) {
            w_->openDialogHook = [name] { return name; };
            w_->menus().fileEntry(2)->trigger();
            gw::test::waitForJob(*w_);
            w_->openFile(name);
            gw::test::waitForJob(*w_);
        }
        // None becomes current, correctionApplied keeps its value (a real open clears it), no
        // recent entry is added and no message appears.
        QVERIFY(w_->state.currentFile.empty());
        QVERIFY(w_->state.correctionApplied);
        QVERIFY(w_->state.recent[0].empty());
        QVERIFY(boxes_.texts.empty());
    }

    // Opens a map file and checks every piece of state that opening replaces.
    void openPolishFile() {
        // The source name is taken up to the first dot: "area.x.mp" shows as "area", not "area.x".
        const QString map = appFile("area.x.mp");
        writeFile(map, kSmallMap);
        w_->state.correctionApplied = true;
        // A stale item, there to prove that opening clears the feature class list.
        w_->source().featureClassList()->addItem(QStringLiteral("old class"));
        w_->openDialogHook = [map] { return map; };
        w_->menus().fileEntry(2)->trigger();
        gw::test::waitForJob(*w_);
        QCOMPARE(QString::fromStdString(w_->state.currentFile), map);
        // A newly opened file clears correctionApplied.
        QVERIFY(!w_->state.correctionApplied);
        QCOMPARE(w_->source().sourceNameLabel()->text(), QStringLiteral("area"));
        QCOMPARE(w_->source().featureClassList()->count(), 0);
        QCOMPARE(QString::fromStdString(w_->state.recent[0]), map);
        QCOMPARE(w_->menus().fileEntry(12)->text(), map);
        QCOMPARE(w_->windowTitle(), map); // the caption names the map on screen
    }

    // Builds a shapefile with two polygons and a matching class table, opens it, and checks the
    // conversion to an .mp file.
    void openShapefileConverts() {
        const QString dir = appFile("src");
        QVERIFY(QDir().mkpath(dir));
        gw::test::ShpFile shp;
        shp.addPoly({gw::test::ring(-1.5, 51.0)});
        shp.addPoly({gw::test::ring(-1.2, 51.2)});
        const QString shpPath = dir + "/SU_Wood.shp";
        writeFile(shpPath, QByteArray::fromStdString(shp.bytes()));
        // The class table's records are Woodland and then Water.
        gw::test::writeClassTable((dir + "/SU_Wood.dbf").toStdString(), {"Woodland", "Water"});

        w_->openDialogHook = [shpPath] { return shpPath; };
        w_->menus().fileEntry(2)->trigger();
        gw::test::waitForJob(*w_);
        // On failure, the first recorded message is shown as the test's explanation.
        QVERIFY2(boxes_.texts.empty(), boxes_.texts.empty() ? "" : boxes_.texts[0].c_str());

        // The converted .mp goes into the program folder under the shapefile's base name. It
        // becomes the current file, while recent[0] keeps the .shp path.
        const QString out = QDir(appPath()).absoluteFilePath(QStringLiteral("SU_Wood.mp"));
        QCOMPARE(QString::fromStdString(w_->state.currentFile), out);
        QVERIFY(QFile::exists(out));
        QCOMPARE(w_->windowTitle(), out);
        QCOMPARE(w_->source().sourceNameLabel()->text(), QStringLiteral("SU_Wood"));
        QCOMPARE(QString::fromStdString(w_->state.recent[0]), shpPath);
        // The class list keeps record order, with Woodland first.
        QCOMPARE(w_->source().featureClassList()->count(), 2);
        QCOMPARE(w_->source().featureClassList()->item(0)->text(), QStringLiteral("Woodland"));
        // The attribute list shows the last record first.
        QAbstractItemModel* model = w_->source().attributeView()->model();
        QCOMPARE(model->rowCount(), 2);
        // Row 0 is the second record, Water, in the CLASS column.
        QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("Water"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CLASS"));
        // The CLASS column is set to 400 pixels wide.
        QCOMPARE(w_->source().attributeView()->columnWidth(1), 400);
        QVERIFY(w_->outputPanel().progressBar()->isHidden());
        QVERIFY(w_->outputPanel().activityLabel()->isHidden());
        // The view is fitted: the mouse readout works.
        QCOMPARE(w_->shape.view.viewSet, 1);
        // The signal is emitted directly, so no real mouse is needed.
        emit w_->source().previewBox()->mouseMoved(1, 1);
        QVERIFY(!w_->status().panel(1)->text().isEmpty());
        QVERIFY(!w_->status().panel(2)->text().isEmpty());

        // An upper-case ".SHP" goes to the conversion too, which declines it with a message.
        const QString upper = dir + "/SU_ROAD.SHP";
        // The copy is the same valid shapefile, only under an upper-case extension.
        QVERIFY(QFile::copy(shpPath, upper));
        w_->openFile(upper);
        gw::test::waitForJob(*w_);
        QVERIFY(!boxes_.texts.empty());
        QCOMPARE(boxes_.texts.back(), std::string("Not a valid shp"));
        QCOMPARE(QString::fromStdString(w_->state.currentFile), upper);
    }

    // Opening a and then b puts the newest file in slot 12 and pushes a down to slot 13.
    void recentEntries() {
        const QString a = appFile("a.mp");
        const QString b = appFile("b.mp");
        writeFile(a, kSmallMap);
        writeFile(b, kSmallMap);
        w_->openFile(a);
        gw::test::waitForJob(*w_);
        w_->openFile(b);
        gw::test::waitForJob(*w_);
        QCOMPARE(w_->menus().fileEntry(12)->text(), b);
        QCOMPARE(w_->menus().fileEntry(13)->text(), a);

        // A recent entry keeps the order and correctionApplied.
        w_->state.correctionApplied = true;
        // Opening from slot 13 leaves the order as it was (a stays below b), unlike openFile. It
        // also keeps correctionApplied, unlike Open.
        w_->menus().fileEntry(13)->trigger();
        gw::test::waitForJob(*w_);
        QCOMPARE(QString::fromStdString(w_->state.currentFile), a);
        QCOMPARE(w_->source().sourceNameLabel()->text(), QStringLiteral("a"));
        QCOMPARE(w_->menus().fileEntry(12)->text(), b);
        QCOMPARE(w_->menus().fileEntry(13)->text(), a);
        QVERIFY(w_->state.correctionApplied);

        // A deleted file and an empty entry do nothing and stay.
        QVERIFY(QFile::remove(b));
        // Slot 12 now names a deleted file and slot 15 is empty. Both triggers leave the current
        // file, the slots and the messages unchanged.
        w_->menus().fileEntry(12)->trigger();
        gw::test::waitForJob(*w_);
        w_->menus().fileEntry(15)->trigger();
        gw::test::waitForJob(*w_);
        QCOMPARE(QString::fromStdString(w_->state.currentFile), a);
        QCOMPARE(w_->menus().fileEntry(12)->text(), b);
        QVERIFY(w_->menus().fileEntry(15)->text().isEmpty());
        QVERIFY(boxes_.texts.empty());
    }

    // Qt reads a single & in a menu text as a mnemonic marker, so the caption must double it to
    // show the literal character.
    void recentCaptionsShowAmpersands() {
        w_->state.recent = {"/maps/a&b.mp", "", " ", ""};
        w_->refreshRecentMenu();
        QCOMPARE(w_->menus().fileEntry(12)->text(), QStringLiteral("/maps/a&&b.mp"));
        // A slot holding a single space shows that space.
        QCOMPARE(w_->menus().fileEntry(14)->text(), QStringLiteral(" "));
    }

    // Covers both answers to the closing question when there are unsaved values.
    void closingWithUnsavedValues() {
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        // Counts the window's closed signal, so the test can prove that the first close attempt
        // did not go through.
        QSignalSpy closed(w_.get(), &MainWindow::closed);
        w_->state.dirty = true;
        boxes_.answer = true; // Yes: save first, so the window stays
        QVERIFY(!w_->close());
        QVERIFY(w_->isVisible());
        QVERIFY(w_->state.dirty);
        QCOMPARE(boxes_.texts.size(), std::size_t(1));
        // The exact question text the window asks.
        QCOMPARE(boxes_.texts[0],
                 std::string("New values have not been saved.Do you wish to save them first?"));
        QCOMPARE(closed.count(), 0);
        QVERIFY(!QFile::exists(appFile("system/dadodo.dat"))); // nothing saved yet

        boxes_.answer = false;                // No: the values are dropped and the window closes
        w_->menus().fileEntry(10)->trigger(); // Exit
        QVERIFY(!w_->isVisible());
        // Answering No clears dirty before the window closes.
        QVERIFY(!w_->state.dirty);
        QCOMPARE(closed.count(), 1);
        QVERIFY(QFile::exists(appFile("system/dadodo.dat"))); // the settings file is written
    }

    // When nothing is dirty, close succeeds without asking anything.
    void closingWithoutUnsavedValuesAsksNothing() {
        w_->show();
        QVERIFY(w_->close());
        QVERIFY(boxes_.texts.empty());
    }

    // STOP sets the flag that both the window and its host report. clearStop on the host resets
    // the window's flag, so the two share one flag.
    void stopSetsTheFlag() {
        QVERIFY(!w_->host().stopRequested());
        w_->source().stopButton()->click();
        QVERIFY(w_->stopRequested);
        QVERIFY(w_->host().stopRequested());
        w_->host().clearStop();
        QVERIFY(!w_->stopRequested);
    }

    // The bar's width is (track - 10/15) * percent / 100, rounded. With a 120-pixel track, 100
    // gives qRound(119.33) = 119 and 50 gives qRound(59.67) = 60.
    void progressBar() {
        gw::Host& host = w_->host();
        host.showProgressBar(true);
        QVERIFY(!w_->outputPanel().progressBar()->isHidden());
        // backprog is the track the bar is measured against.
        const int track = w_->findChild<QLabel*>(QStringLiteral("backprog"))->width();
        host.reportProgress(100); // 10 twips narrower than the track
        QCOMPARE(w_->outputPanel().progressBar()->width(), qRound(track - 10 / 15.0));
        host.reportProgress(50);
        QCOMPARE(w_->outputPanel().progressBar()->width(), qRound((track - 10 / 15.0) / 2));
        host.reportProgress(0); // only yields
        QCOMPARE(w_->outputPanel().progressBar()->width(), qRound((track - 10 / 15.0) / 2));
        // A negative value, like zero, leaves the width where it was.
        host.reportProgress(-5);
        QCOMPARE(w_->outputPanel().progressBar()->width(), qRound((track - 10 / 15.0) / 2));
        host.reportProgress(150); // runs past the track
        // Values above 100 are not clamped.
        QVERIFY(w_->outputPanel().progressBar()->width() > track);
        host.showProgressBar(false);
        QVERIFY(w_->outputPanel().progressBar()->isHidden());
    }

    // activity shows or hides the label and sets its text; status writes into panel 0.
    void activityAndStatus() {
        gw::Host& host = w_->host();
        host.activity("Creating mp", true);
        QVERIFY(!w_->outputPanel().activityLabel()->isHidden());
        QCOMPARE(w_->outputPanel().activityLabel()->text(), QStringLiteral("Creating mp"));
        host.activity("", false);
        QVERIFY(w_->outputPanel().activityLabel()->isHidden());
        host.status("ready");
        QCOMPARE(w_->status().panel(0)->text(), QStringLiteral("ready"));
    }

    void busyPointerDoesNotNest() {
        // Two showBusy calls are balanced by a single hideBusy, and a second hideBusy still leaves
        // no override cursor.
        w_->showBusy();
        w_->showBusy();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        w_->hideBusy();
        QVERIFY(!QApplication::overrideCursor());
        w_->hideBusy();
        QVERIFY(!QApplication::overrideCursor());
    }

    // All three host calls reach the hook, and both questions return its answer, here false.
    void messagesGoThroughTheHook() {
        gw::Host& host = w_->host();
        boxes_.answer = false;
        host.message("hello");
        QVERIFY(!host.askYesNo("sure?"));
        QVERIFY(!host.askOkCancel("go?"));
        QCOMPARE(boxes_.texts, (std::vector<std::string>{"hello", "sure?", "go?"}));
    }

    // While a command guard is held, a second guard, openFile, the open button and closing are all
    // refused, but STOP still works.
    void commandGuardRefusesASecondCommand() {
        const QString map = appFile("c.mp");
        writeFile(map, kSmallMap);
        {
            // beginCommand returns a guard that tests true when it took the command; the command
            // lasts as long as the guard lives.
            auto first = w_->beginCommand();
            QVERIFY(first);
            QVERIFY(w_->commandRunning());
            auto second = w_->beginCommand();
            QVERIFY(!second);
            w_->openFile(map); // refused
            QVERIFY(w_->state.currentFile.empty());
            int asked = 0;
            w_->openDialogHook = [&] {
                ++asked;
                return map;
            };
            // The click is refused before the dialog is asked for, so the hook is never called.
            w_->source().openButton()->click();
            QCOMPARE(asked, 0);
            // The window cannot close under a running command; STOP stays live.
            w_->show();
            QVERIFY(!w_->close());
            w_->source().stopButton()->click();
            QVERIFY(w_->stopRequested);
        }
        // The guard was released at the end of the block, so the next open goes through.
        QVERIFY(!w_->commandRunning());
        w_->openFile(map);
        gw::test::waitForJob(*w_);
        QCOMPARE(QString::fromStdString(w_->state.currentFile), map);
    }

    // Panels 0 to 2 are 96 pixels each. Panel 3 shows today's date in the locale's short format
    // and is no wider than what the first three leave.
    void statusBarPanels() {
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w_->status().panel(static_cast<std::size_t>(i))->width(), 96);
        QCOMPARE(w_->status().panel(3)->text(),
                 QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        QVERIFY(w_->status().panel(3)->width() > 0);
        QVERIFY(w_->status().panel(3)->width() <= w_->status().width() - 3 * 96);
    }

    // The readout stays empty while no view is set; once a view is fitted, it turns preview pixels
    // into coordinates with five decimals.
    void previewReadout() {
        w_->shape.view.viewSet = 0;
        emit w_->source().previewBox()->mouseMoved(10, 10);
        QVERIFY(w_->status().panel(1)->text().isEmpty());

        auto& v = w_->shape.view;
        v.box = gw::BBox{-2.0, 50.0, -1.0, 51.0};
        v.xScale = 100;
        v.yScale = 100;
        v.xOffset = 0;
        v.yOffset = 0;
        v.viewHeight = 100;
        v.viewSet = 1;
        w_->source().previewBox()->showShape(v); // the box shows this shapefile's fitted view
        // The expected values match lon = -2 + 50 / 100 = -1.5 and lat = 50 + (100 - 25) / 100 =
        // 50.75, so y is counted up from the bottom of viewHeight.
        emit w_->source().previewBox()->mouseMoved(50, 25);
        QCOMPARE(w_->status().panel(1)->text(), QStringLiteral("-1.50000")); // five decimals
        QCOMPARE(w_->status().panel(2)->text(), QStringLiteral("50.75000"));
    }

    // The img list shows only .img files, whatever their case; notes.txt and the subfolder are
    // left out, and A.IMG comes before b.img.
    void imgFolderLists() {
        QDir dir(appPath());
        QVERIFY(dir.mkpath(QStringLiteral("imgs/sub")));
        writeFile(appFile("imgs/b.img"), "x");
        writeFile(appFile("imgs/A.IMG"), "x");
        writeFile(appFile("imgs/notes.txt"), "x");
        const QString imgs = dir.absoluteFilePath(QStringLiteral("imgs"));
        w_->showImgDir(imgs);
        QCOMPARE(QString::fromStdString(w_->state.imgFolder), imgs);
        QCOMPARE(w_->outputPanel().folderList()->path(), imgs);
        QCOMPARE(w_->outputPanel().imgList()->count(), 2);
        QCOMPARE(w_->outputPanel().imgList()->item(0)->text(), QStringLiteral("A.IMG"));
        QCOMPARE(w_->outputPanel().imgList()->item(1)->text(), QStringLiteral("b.img"));
        // filePath joins the shown folder and the item's name.
        QCOMPARE(w_->outputPanel().imgList()->filePath(1), imgs + "/b.img");

        // Double-clicking a subfolder enters it; imgFolder and File1 follow.
        QListWidgetItem* sub = nullptr;
        // Folder entries are compared after trimming the spaces around their text.
        for (int i = 0; i < w_->outputPanel().folderList()->count(); ++i)
            if (w_->outputPanel().folderList()->item(i)->text().trimmed() == QStringLiteral("sub"))
                sub = w_->outputPanel().folderList()->item(i);
        QVERIFY(sub);
        // The double-click is emitted directly; entering the folder updates imgFolder and the img
        // list.
        emit w_->outputPanel().folderList()->itemDoubleClicked(sub);
        QCOMPARE(QString::fromStdString(w_->state.imgFolder), imgs + "/sub");
        QCOMPARE(w_->outputPanel().imgList()->count(), 0);

        // The drive list holds "/" and chooses the longest drive holding a folder.
        QCOMPARE(w_->outputPanel().driveList()->itemText(0), QStringLiteral("/"));
        const QStringList drives = {"/", "/home/u", "/media/u/stick"};
        // A drive matches only at a folder boundary: "/home/u2" does not fall under "/home/u", so
        // it goes to "/".
        QCOMPARE(gw::DriveList::driveOf("/media/u/stick/maps", drives),
                 QStringLiteral("/media/u/stick"));
        QCOMPARE(gw::DriveList::driveOf("/home/u2", drives), QStringLiteral("/"));
        QCOMPARE(gw::DriveList::driveOf("/home/u", drives), QStringLiteral("/home/u"));

        // Choosing a drive points the folder list at it.
        emit w_->outputPanel().driveList()->driveChanged(QStringLiteral("/"));
        QCOMPARE(QString::fromStdString(w_->state.imgFolder), QStringLiteral("/"));
    }

    // An IMG folder whose name is not UTF-8 (a Latin-1 byte) is saved back with the same bytes
    // when the window started over it is closed.
    void latin1ImgFolderKeepsItsBytes() {
        // The whole test uses std::filesystem, so the folder's name stays raw bytes and never
        // passes through a QString.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path app = std::filesystem::absolute(dir.path().toStdString());
        const std::string imgFolder = (app / "caf\xe9").string(); // "café" in Latin-1
        struct RemoveAll { // Qt cannot name the Latin-1 folder to remove it
            std::filesystem::path path;
            ~RemoveAll() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } removeAll{app};
        // The system folder must exist before the settings file can be written into it.
        std::filesystem::create_directories(app / "system");
        std::filesystem::create_directory(imgFolder);
        QVERIFY(std::filesystem::is_directory(imgFolder));

        gw::SettingsData data;
        data.imgFolder = imgFolder;
        data.openDialogFolder = app.string();
        gw::GridTables grid;
        gw::setDefaultTables(grid);
        // settingsPath gives the settings file's place under the program folder.
        const std::filesystem::path settings = gw::settingsPath(app);
        writeFile(QString::fromStdString(settings.string()),
                  QByteArray::fromStdString(gw::settingsText(data, grid)));

        {
            // The window lives in its own block, so it is destroyed before the file is read back.
            MainWindow w;
            w.start(QString::fromStdString(app.string()));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.findChild<QWidget*>(QStringLiteral("Dir1"))); // the folder list shown
            // Closing writes the settings file again, including the IMG folder.
            QVERIFY(w.close());
        }

        QFile f(QString::fromStdString(settings.string()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Splitting on '\n' leaves the '\r' of each CRLF ending on the line, hence the "\r" added
        // to the expected bytes.
        const QList<QByteArray> lines = f.readAll().split('\n');
        // A 1-based line number, hence the index kImgFolderLine - 1.
        constexpr int kImgFolderLine = 11323;
        QVERIFY(lines.size() > kImgFolderLine);
        QCOMPARE(lines[kImgFolderLine - 1], QByteArray::fromStdString(imgFolder + "\r"));
    }

    void tileLabelReportsPresses() {
        // The pressed signal carries the label's index and the mouse button, here 0 and the right
        // button.
        QSignalSpy pressed(w_->tilePicker().tileLabel(0), &gw::TileLabel::pressed);
        QTest::mouseClick(w_->tilePicker().tileLabel(0), Qt::RightButton);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed[0][0].toInt(), 0);
        QCOMPARE(pressed[0][1].value<Qt::MouseButton>(), Qt::RightButton);
    }
};

// QTEST_MAIN creates the application and runs the private slots. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
