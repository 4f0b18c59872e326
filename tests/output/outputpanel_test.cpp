// The output controls of the main window: Check and Apply Correction, Create IMG (with mkgmap's
// messages) and the IMG list with its pop-up menu, over a fake shell.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "platform/fakeshell.h"
#include "widgets/folderlist.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;
using gw::test::readFile;
using gw::test::writeFile;

namespace {

// One woodland polygon of type 0x50 with two points; Apply rewrites its type and shifts its
// coordinates.
const QByteArray kSource = "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n\r\n"
                           "[POLYGON]\r\nType=0x50\r\nLabel=Woodland\r\n"
                           "Data0=(51.123456,-1.2),(51.2,-1.3)\r\n[END]\r\n\r\n";

} // namespace

// Each private slot is one test. QtTest calls init before each and cleanup after it, so every test
// starts with a new window over the same two temporary folders.
class OutputPanelTest : public QObject {
    Q_OBJECT

private:
    // Passed to start as the program folder; the source, the target and mkgmap.jar are written
    // here.
    QTemporaryDir app_;
    // Shown as the IMG folder, where a build must leave the map.
    QTemporaryDir img_;
    std::unique_ptr<MainWindow> w_;
    // Not owning: the unique_ptr is handed to the panel in init, and this pointer is used only to
    // script runs and read what the shell recorded.
    gw::test::FakeShell* shell_ = nullptr;
    // The text of every message box, in order, as caught by the messageHook.
    std::vector<std::string> boxes_;
    // What the hook returns, so a question box counts as answered Yes while this is true and No
    // while it is false.
    bool answer_ = true;

    QString appFile(const QString& name) const { return app_.filePath(name); }

private slots:
    // The hook is set before start so start-up boxes open no real dialog, and their texts are then
    // dropped. The fake shell replaces the panel's own after start.
    void init() {
        QVERIFY(app_.isValid());
        QVERIFY(img_.isValid());
        boxes_.clear();
        answer_ = true;
        w_ = std::make_unique<MainWindow>();
        w_->qtHost().messageHook = [this](QtHost::Box, const std::string& text) {
            boxes_.push_back(text);
            return answer_;
        };
        w_->start(app_.path());
        auto* panel = w_->findChild<gw::OutputPanel*>(QStringLiteral("outputPanel"));
        QVERIFY(panel);
        auto shell = std::make_unique<gw::test::FakeShell>();
        shell_ = shell.get();
        panel->setShell(std::move(shell));
        boxes_.clear(); // whatever start-up said
    }
    void cleanup() { w_.reset(); }

    // A Check refused for want of a region still clears correctionApplied, while an Apply refused
    // for want of a loaded file leaves it set.
    void checkAsksForTheSelectionAndClearsCorrectionApplied() {
        w_->state.correctionApplied = true;
        w_->tilePicker().selectionLabel(1)->setText(QStringLiteral("-"));
        QTest::mouseClick(w_->tilePicker().checkButton(), Qt::LeftButton);
        gw::test::waitForJob(*w_);
        QCOMPARE(boxes_, std::vector<std::string>{"Please select Region ."});
        QVERIFY(!w_->state.correctionApplied);

        w_->state.correctionApplied = true;
        w_->tilePicker().selectionLabel(1)->setText(QStringLiteral("SU"));
        w_->tilePicker().selectionLabel(2)->setText(QStringLiteral("55"));
        w_->state.currentFile.clear();
        QTest::mouseClick(w_->outputPanel().applyButton(), Qt::LeftButton);
        gw::test::waitForJob(*w_);
        QCOMPARE(boxes_.back(), std::string("Please load file."));
        QVERIFY(w_->state.correctionApplied); // a refused Apply changes nothing
    }

    // Walks the whole flow in order: a refused build, Apply, a build into a separate IMG folder,
    // opening and then deleting the map, and a later Check that calls for a new Apply.
    void applyThenBuildThenDelete() {
        const QString source = appFile(QStringLiteral("source.mp"));
        const QString target = appFile(QStringLiteral("target map.mp"));
        writeFile(source, kSource);
        writeFile(appFile(QStringLiteral("mkgmap.jar")), "jar");
        w_->state.currentFile = source.toStdString();
        w_->state.mkgmapJar = appFile(QStringLiteral("mkgmap.jar")).toStdString();
        w_->tilePicker().selectionLabel(1)->setText(QStringLiteral("SU"));
        w_->tilePicker().selectionLabel(2)->setText(QStringLiteral("55"));
        // These two boxes give the shift: +0.0002 to each latitude and -0.0014 to each longitude.
        w_->tilePicker().coordinateBox(0)->setText(QStringLiteral("0.0002"));
        w_->tilePicker().coordinateBox(1)->setText(QStringLiteral("-0.0014"));
        w_->outputPanel().targetBox()->setText(target);
        w_->outputPanel().woodlandBox()->setCurrentText(QStringLiteral("Scrub (0x4f)"));
        w_->outputPanel().mapNumberBox()->setText(QStringLiteral("11110000"));

        // Create IMG before Apply is refused.
        QTest::mouseClick(w_->outputPanel().createImgButton(), Qt::LeftButton);
        gw::test::waitForJob(*w_);
        QCOMPARE(boxes_, std::vector<std::string>{"Please click 'Apply Correction'."});
        const auto statusLine = [this] { return w_->status().panel(0)->text(); };
        // No IMG folder has been shown yet, so the refused build names the map in the program
        // folder.
        QCOMPARE(statusLine(), "Not built: " + QDir(app_.path()).filePath("11110000.img"));

        QTest::mouseClick(w_->outputPanel().applyButton(), Qt::LeftButton);
        gw::test::waitForJob(*w_);
        QVERIFY(w_->state.correctionApplied);
        // Worked numbers: 51.123456 + 0.0002 = 51.123656, written to five places as 51.12366, and
        // -1.2 - 0.0014 = -1.20140. The type becomes 0x4f from the woodland box, and an extra CR
        // LF follows the header and the section.
        QCOMPARE(readFile(target), QByteArray("[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n\r\n\r\n"
                                              "[POLYGON]\r\nType=0x4f\r\nLabel=Woodland\r\n"
                                              "Data0=(51.12366,-1.20140),(51.20020,-1.30140)"
                                              "\r\n[END]\r\n\r\n\r\n"));
        // Apply puts the source file at the head of the recent list.
        QCOMPARE(w_->state.recent[0], source.toStdString());
        // The longitude shift is shown with the Unicode minus sign, not a hyphen.
        QCOMPARE(statusLine(), "Applied to " + target + ": 1 section shifted by +0.00020, " +
                                   QChar(0x2212) + "0.00140");

        w_->showImgDir(img_.path());
        QCOMPARE(QString::fromStdString(w_->state.imgFolder), img_.path());
        // The fake mkgmap writes the map in its working folder; the later checks show that it ends
        // up in the IMG folder and not in the program folder.
        shell_->run.onEnd = [](const std::filesystem::path& dir) {
            QFile f(QString::fromStdString((dir / "11110000.img").string()));
            if (f.open(QIODevice::WriteOnly))
                f.write("IMG");
        };
        QTest::mouseClick(w_->outputPanel().createImgButton(), Qt::LeftButton);
        gw::test::waitForJob(*w_);
        // Still just the earlier refusal: a clean build opens no box.
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(shell_->workdirs.size(), std::size_t{1});
        QCOMPARE(statusLine(), "Built " + img_.filePath(QStringLiteral("11110000.img")));
        QVERIFY(QFile::exists(img_.filePath(QStringLiteral("11110000.img"))));
        QVERIFY(!QFile::exists(appFile(QStringLiteral("11110000.img"))));
        QCOMPARE(w_->outputPanel().imgList()->count(), 1);
        QCOMPARE(w_->outputPanel().imgList()->item(0)->text(), QStringLiteral("11110000.img"));

        // Double-click opens the map with the desktop.
        emit w_->outputPanel().imgList()->itemDoubleClicked(w_->outputPanel().imgList()->item(0));
        // The fake shell records the path it is asked to open instead of opening it.
        QCOMPARE(shell_->opened, std::vector<std::string>{
                                     img_.filePath(QStringLiteral("11110000.img")).toStdString()});

        // Delete, after a No and then a Yes.
        w_->outputPanel().imgList()->setCurrentRow(0);
        // Entry 2 deletes. Its question answered No keeps the file, and answered Yes removes it
        // and empties the list.
        answer_ = false;
        w_->outputPanel().imgListEntry(2)->trigger();
        QVERIFY(QFile::exists(img_.filePath(QStringLiteral("11110000.img"))));
        answer_ = true;
        w_->outputPanel().imgListEntry(2)->trigger();
        QCOMPARE(boxes_.back(), std::string("Are you sure you want to delete 11110000.img"));
        QVERIFY(!QFile::exists(img_.filePath(QStringLiteral("11110000.img"))));
        QCOMPARE(w_->outputPanel().imgList()->count(), 0);

        // A check afterwards (here one refused for want of a tile) asks for another Apply
        // before the next build.
        w_->tilePicker().selectionLabel(2)->setText(QStringLiteral("-"));
        QTest::mouseClick(w_->tilePicker().checkButton(), Qt::LeftButton);
        gw::test::waitForJob(*w_);
        QCOMPARE(boxes_.back(), std::string("Please select Tile."));
        QVERIFY(!w_->state.correctionApplied);
    }

    // Three runs go through the fake shell. A clean run shows nothing. A run with a note and a
    // warning counts only the warning, with the note last in the details. A failed run names the
    // first error and lists both errors.
    void createImgShowsMkgmapsMessagesOnlyWhenThereAreAny() {
        const QString target = appFile(QStringLiteral("target.mp"));
        writeFile(target, kSource);
        writeFile(appFile(QStringLiteral("mkgmap.jar")), "jar");
        w_->state.mkgmapJar = appFile(QStringLiteral("mkgmap.jar")).toStdString();
        w_->state.correctionApplied = true;
        w_->outputPanel().targetBox()->setText(target);
        w_->outputPanel().mapNumberBox()->setText(QStringLiteral("11110000"));
        w_->showImgDir(img_.path());
        std::vector<std::pair<std::string, std::string>> shown;
        w_->qtHost().detailsHook = [&shown](const std::string& text, const std::string& details) {
            shown.emplace_back(text, details);
        };
        const QString destPath = img_.filePath(QStringLiteral("11110000.img"));
        const std::string dest = destPath.toStdString();
        const std::string tile = "Tile selection (0x4a) polygon for tile 11110000 cannot be "
                                 "written in level 0 resolution 24, using 22 instead";
        const struct {
            const char* what;
            std::string output;
            int exitCode;
            bool map;
            std::string text; // empty: nothing is shown
            std::string details;
        } cases[] = {
            {"clean", "Mkgmap version 4905\nNumber of ExitExceptions: 0\n", 0, true, "", ""},
            {"built with messages",
             "Mkgmap version 4905\nSEVERE (OverviewBuilder): " + tile +
                 "\nWarning: tag 'Bogus' not known\nNumber of ExitExceptions: 0\n",
             0, true, "The map was built: " + dest + "; mkgmap reported 1 warning.",
             "mkgmap warning: tag 'Bogus' not known\nmkgmap note: " + tile},
            {"failed",
             "SEVERE (Main): nothere.mp: input file 'nothere.mp' doesn't exist\n"
             "SEVERE (global): Exiting - if you want to carry on regardless, use the "
             "--keep-going option\n",
             1, false,
             "The map " + dest +
                 " was not built: nothere.mp: input file 'nothere.mp' doesn't exist.\n\n"
                 "This may be have unsuccessful." +
                 dest,
             "mkgmap error: nothere.mp: input file 'nothere.mp' doesn't exist\nmkgmap error: "
             "Exiting - if you want to carry on regardless, use the --keep-going option"},
        };
        for (const auto& c : cases) {
            // Each case starts with no map in the IMG folder, and onEnd is reset so a failed run
            // writes nothing.
            QFile::remove(destPath);
            shown.clear();
            boxes_.clear();
            shell_->run.output = c.output;
            shell_->run.exitCode = c.exitCode;
            shell_->run.onEnd = nullptr;
            if (c.map)
                shell_->run.onEnd = [](const std::filesystem::path& dir) {
                    QFile f(QString::fromStdString((dir / "11110000.img").string()));
                    if (f.open(QIODevice::WriteOnly))
                        f.write("IMG");
                };
            QTest::mouseClick(w_->outputPanel().createImgButton(), Qt::LeftButton);
            gw::test::waitForJob(*w_);
            // Messages with details go to detailsHook only, so boxes_ stays empty even when
            // something is shown.
            QVERIFY2(boxes_.empty(), c.what); // no box but the one with details
            QCOMPARE(QFile::exists(destPath), c.map);
            if (c.map)
                QCOMPARE(w_->outputPanel().imgList()->count(), 1);
            if (c.text.empty()) {
                QVERIFY2(shown.empty(), c.what);
                continue;
            }
            QCOMPARE(shown.size(), std::size_t{1});
            QCOMPARE(shown[0].first, c.text);
            QCOMPARE(shown[0].second, c.details);
        }
    }

    // The single-shot timer fires once the modal box's own event loop runs. It reads the box's
    // text and details and accepts it, so messageWithDetails returns.
    void theDetailsOpenFromTheMessageBox() {
        // Without hooks: a real box, its first sentence the text, the details behind its button.
        w_->qtHost().messageHook = nullptr;
        QString text, details;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            details = box->detailedText();
            box->accept();
        });
        w_->qtHost().messageWithDetails("The map was built: /img/11110000.img; mkgmap reported 1 "
                                        "warning.",
                                        "mkgmap warning: tag 'Bogus' not known");
        QCOMPARE(text, QStringLiteral("The map was built: /img/11110000.img; mkgmap reported 1 "
                                      "warning."));
        QCOMPARE(details, QStringLiteral("mkgmap warning: tag 'Bogus' not known"));

        // A messageHook alone gets the details after the text.
        w_->qtHost().messageHook = [this](QtHost::Box, const std::string& t) {
            boxes_.push_back(t);
            return true;
        };
        w_->qtHost().messageWithDetails("Built.", "mkgmap warning: w");
        QCOMPARE(boxes_, std::vector<std::string>{"Built.\n\nmkgmap warning: w"});
    }

    // Entries 0 and 2 both need a selected file; without one, each asks for it and nothing is
    // opened.
    void popupCommandsWantASelection() {
        w_->outputPanel().imgList()->clearSelection();
        w_->outputPanel().imgListEntry(0)->trigger();
        w_->outputPanel().imgListEntry(2)->trigger();
        QCOMPARE(boxes_,
                 (std::vector<std::string>{"Please click on a file.", "Please click on a file."}));
        QVERIFY(shell_->opened.empty());
    }

    // A right press on the list's viewport must show the pop-up menu, which is then closed so no
    // menu stays open for the next test.
    void rightButtonOpensThePopup() {
        QSignalSpy shown(w_->outputPanel().imgListMenu(), &QMenu::aboutToShow);
        QTest::mousePress(w_->outputPanel().imgList()->viewport(), Qt::RightButton, {},
                          QPoint(5, 5));
        QCOMPARE(shown.count(), 1);
        w_->outputPanel().imgListMenu()->close();
    }

    // The timer inspects the dialog from inside its modal loop. commandRunning must be true while
    // the dialog is open and false once it is rejected, and no box appears.
    void buildForDeviceOpensTheDeviceDialog() {
        // The IMG list's pop-up menu holds the entry; it opens the dialog over the IMG folder,
        // modally, as one command.
        QCOMPARE(w_->outputPanel().imgListEntry(4)->text(), QStringLiteral("Build for Device..."));
        QVERIFY(
            w_->outputPanel().imgListMenu()->actions().contains(w_->outputPanel().imgListEntry(4)));
        bool seen = false;
        bool guarded = false;
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = d->objectName() == QStringLiteral("deviceMapDialog") &&
                   d->windowTitle() == QStringLiteral("Build for Device") &&
                   d->findChild<QLineEdit*>(QStringLiteral("familyName"));
            guarded = w_->commandRunning();
            d->reject();
        });
        w_->outputPanel().imgListEntry(4)->trigger();
        QVERIFY(seen);
        QVERIFY(guarded);
        QVERIFY(!w_->commandRunning());
        QVERIFY(boxes_.empty());
    }

    // The timer clicks the dialog's build button and waits for the job inside the dialog's modal
    // loop. Either a running job or a box counts as a start, since the build may be refused at
    // once. Afterwards the dialog's text area or a box must hold the outcome, and the button must
    // be enabled again.
    void buildForDeviceRunsAsTheWindowsJob() {
        // The build runs in the window's job while the dialog stays live; its outcome is shown
        // in the dialog when the job has ended.
        bool started = false;
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            auto* build = d->findChild<QPushButton*>(QStringLiteral("buildForDevice"));
            QVERIFY(build);
            build->click();
            started = w_->workRunning() || !boxes_.empty();
            gw::test::waitForJob(*w_);
            shown = d->findChild<QPlainTextEdit*>()->toPlainText();
            QVERIFY(build->isEnabled());
            d->reject();
        });
        w_->outputPanel().imgListEntry(4)->trigger();
        QVERIFY(started);
        QVERIFY2(!shown.isEmpty() || !boxes_.empty(), "the build said nothing");
        QVERIFY(!w_->workRunning());
    }
};

// Creates the QApplication the widgets need and runs every private slot of the class in turn.
QTEST_MAIN(OutputPanelTest)
#include "outputpanel_test.moc"
