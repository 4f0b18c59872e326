// Long commands of the main window run off the window's thread: the window stays live while
// they run (repaints, the bar, the growing preview, STOP), a second command is refused, STOP and
// closing keep the old map, and every command ends with a status line; the caption names the
// file on screen.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "grid/gridtables.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "shape/fixtures.h"
#include "widgets/tilelabel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using gw::MainWindow;
using gw::QtHost;
using gw::test::writeFile;

namespace {

// Returns the file's bytes, or the text "<missing>" when it cannot be opened, so a comparison with
// expected content fails instead of matching an empty result.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Counts every pixel that is not pure white; comparing counts over time shows whether the preview
// drew more.
int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

// Opens documents without a desktop; records on which thread it was asked.
struct FakeShell : gw::Shell {
    // Both pointers point at members of the test, which reads them after the window has used the
    // shell.
    std::vector<std::string>* opened;
    bool* offThread;
    FakeShell(std::vector<std::string>* o, bool* t) : opened(o), offThread(t) {}
    // Records the document, marks offThread if the call came from any thread but the
    // application's, and reports success without opening anything.
    bool open(const std::string& document, std::string&) override {
        opened->push_back(document);
        *offThread |= QThread::currentThread() != qApp->thread();
        return true;
    }
    // Starting a process always fails here: the error text is set and no process is returned.
    std::unique_ptr<gw::Process> start(const std::filesystem::path&, const std::filesystem::path&,
                                       std::string& error) override {
        error = "not in tests";
        return nullptr;
    }
};

// A small map of two polylines and one polygon, three sections in all; it is the map that is
// opened and the source of each check and apply, which report "3 sections".
const QByteArray kThreeSections =
    "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n"
    "[POLYLINE]\r\nType=0x5\r\nData0=(51.00000,-1.00000),(51.1,-1.1)\r\n"
    "[END]\r\n"
    "[POLYLINE]\r\nType=0x5\r\nData0=(51.20000,-1.20000),(51.3,-1.3)\r\n"
    "[END]\r\n"
    "[POLYGON]\r\nType=0x50\r\nData0=(51.0,-1.0),(51.0,-1.2),(51.2,-1.2)"
    "\r\n[END]\r\n";

} // namespace

class LongWorkTest : public QObject {
    Q_OBJECT

private:
    // Created again in init and dropped in cleanup for every test function, so no window or file
    // carries over.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> w_;
    // Texts of every message box, with boxOffThread_ set if any box came from a thread other than
    // the application's.
    std::vector<std::string> boxes_;
    bool boxOffThread_ = false;
    std::vector<std::string> opened_;
    bool openOffThread_ = false;

    // Absolute path in the temporary folder that start receives as the program folder.
    QString appFile(const QString& name) const { return QDir(dir_->path()).absoluteFilePath(name); }

    // A polygon shapefile of `records` squares with a class table, in a folder of its own.
    QString makeShapefile(const QString& name, int records) {
        // The shapefile goes into a "data" subfolder, while its conversion is written into the
        // program folder, so the two never share a folder.
        const QString folder = appFile(QStringLiteral("data"));
        QDir().mkpath(folder);
        gw::test::ShpFile shp;
        std::vector<std::string> classes;
        for (int i = 0; i < records; ++i) {
            // Squares are laid out 40 to a row, 0.01 degrees apart: record 85 sits at x = -2.0 +
            // 0.05 = -1.95, y = 51.0 + 0.02 = 51.02.
            shp.addPoly({gw::test::ring(-2.0 + 0.01 * (i % 40), 51.0 + 0.01 * (i / 40))});
            // Even records are Water and odd ones Woodland, so both classes occur.
            classes.push_back(i % 2 ? "Woodland" : "Water");
        }
        const QString path = folder + "/" + name + ".shp";
        writeFile(path, QByteArray::fromStdString(shp.bytes()));
        gw::test::writeClassTable((folder + "/" + name + ".dbf").toStdString(), classes);
        return path;
    }

    // Runs `during` every few milliseconds while work runs off the window's thread (from the
    // window's thread, as a click would), and `command` meanwhile.
    int whileWorking(const std::function<void()>& command, const std::function<void(int)>& during) {
        // A tick is counted only while work runs, and the timer fires only while the window's
        // thread handles events. The ticks therefore count how often that thread was free during
        // the job; waitForJob's wait keeps events flowing.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (w_->workRunning())
                during(++ticks);
        });
        // The timer starts before command, so ticks can fall in a job that command only starts.
        timer.start(5);
        command();
        gw::test::waitForJob(*w_);
        return ticks;
    }

    void pickTile(const char* region, int tile) {
        QTreeWidget* regionList = w_->tilePicker().regionList();
        QTreeWidgetItem* item = regionList->topLevelItem(gw::regionIndex(region) - 1);
        QVERIFY(item);
        regionList->scrollToItem(item);
        QTest::mouseClick(regionList->viewport(), Qt::LeftButton, {},
                          regionList->visualItemRect(item).center());
        QTest::mousePress(w_->tilePicker().tileLabel(static_cast<std::size_t>(tile)),
                          Qt::LeftButton);
        QTest::mouseRelease(w_->tilePicker().tileLabel(static_cast<std::size_t>(tile)),
                            Qt::LeftButton);
        QCOMPARE(w_->tilePicker().selectionLabel(1)->text(), QString::fromLatin1(region));
    }

    QString statusLine() const { return w_->status().panel(0)->text(); }

private slots:
    // A fresh folder and window for every test function. The message hook is set before start, so
    // any box start raises is recorded, and the fake shell replaces the desktop before the window
    // is shown.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        boxes_.clear();
        boxOffThread_ = false;
        opened_.clear();
        openOffThread_ = false;
        w_ = std::make_unique<MainWindow>();
        w_->qtHost().messageHook = [this](QtHost::Box, const std::string& text) {
            boxes_.push_back(text);
            boxOffThread_ |= QThread::currentThread() != qApp->thread();
            return true;
        };
        w_->start(dir_->path());
        w_->outputPanel().setShell(std::make_unique<FakeShell>(&opened_, &openOffThread_));
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    // The window is destroyed before its folder is removed.
    void cleanup() {
        w_.reset();
        dir_.reset();
    }

    void windowStaysLiveWhileConverting() {
        const QString shp = makeShapefile(QStringLiteral("big"), 600);
        const QString out = appFile(QStringLiteral("big.mp"));
        const QString other = appFile(QStringLiteral("other.mp"));
        writeFile(other, kThreeSections);
        // The worker calls workerPace as it goes; a 3 ms pause per call stretches 600 records long
        // enough for many ticks.
        w_->workerPace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };

        std::set<int> barWidths;
        std::vector<int> inked;
        bool menusOff = true;
        bool stopLive = true;
        // At tick 2 an open, a check and an apply are tried; all three must be refused. Afterwards
        // the current file is still the converted map, and no box was shown.
        const int ticks =
            whileWorking([&] { w_->openFile(shp); },
                         [&](int tick) {
                             barWidths.insert(w_->outputPanel().progressBar()->width());
                             inked.push_back(inkedPixels(w_->source().previewBox()->image()));
                             menusOff &= !w_->menuBar()->isEnabled();
                             stopLive &= w_->source().stopButton()->isEnabled();
                             if (tick == 2) {
                                 // Other commands are refused meanwhile.
                                 w_->openFile(other);
                                 emit w_->tilePicker().checkClicked();
                                 emit w_->outputPanel().applyClicked();
                             }
                         });
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // The bar followed the work: it moved again and again and came past the middle of the
        // track (a bar that took only its first value would stay near the start).
        const int track = w_->findChild<QLabel*>(QStringLiteral("backprog"))->width();
        QVERIFY2(barWidths.size() >= 4, qPrintable(QString::number(barWidths.size())));
        // A set is ordered, so rbegin is the widest bar seen.
        QVERIFY2(*barWidths.rbegin() >= track / 2,
                 qPrintable(QString::number(*barWidths.rbegin())));
        // The preview grew while the records arrived.
        QVERIFY(!inked.empty() && inked.front() < inked.back());
        QVERIFY(menusOff);
        QVERIFY(stopLive);
        QVERIFY(w_->menuBar()->isEnabled());
        QVERIFY(!w_->commandRunning());
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());
        QCOMPARE(QString::fromStdString(w_->state.currentFile), out);
        // No temporary file of the conversion is left in the program folder.
        QVERIFY(!QFile::exists(appFile(QStringLiteral("tmp0.tmp"))));
        // Each of the 600 records became one [POLYGON] section.
        QVERIFY(readAll(out).count("[POLYGON]") == 600);
        QVERIFY(inkedPixels(w_->source().previewBox()->image()) >= inked.back());
        QCOMPARE(w_->windowTitle(), out);
        QCOMPARE(statusLine(), "Converted " + shp + " to " + out);
    }

    // The same test runs once with STOP and once with closing the window at tick 3.
    void stopAndClosingKeepTheOldMap_data() {
        QTest::addColumn<bool>("closing");
        QTest::newRow("STOP") << false;
        QTest::newRow("closing the window") << true;
    }
    void stopAndClosingKeepTheOldMap() {
        QFETCH(bool, closing);
        const QString shp = makeShapefile(QStringLiteral("SU_Wood"), 600);
        const QString out = appFile(QStringLiteral("SU_Wood.mp"));
        const QByteArray old = "[IMG ID]\r\nName=old\r\n[END-IMG ID]\r\n";
        writeFile(out, old);
        // A listing that includes hidden entries, taken before the job; the same listing after it
        // shows that no file was added or left behind.
        const QStringList before = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden);
        w_->workerPace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
        QSignalSpy closed(w_.get(), &MainWindow::closed);

        const int ticks =
            whileWorking([&] { w_->openFile(shp); },
                         [&](int tick) {
                             if (tick != 3)
                                 return;
                             if (closing)
                                 w_->close();
                             else
                                 QTest::mouseClick(w_->source().stopButton(), Qt::LeftButton);
                         });
        QVERIFY(ticks >= 3);
        QCOMPARE(readAll(out), old);
        QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        // Closing emits closed once and hides the window; STOP does neither.
        QCOMPARE(closed.count(), closing ? 1 : 0);
        QCOMPARE(w_->isVisible(), !closing);
        QVERIFY(!w_->commandRunning());
        // After the stop, the source stays the current file, and it does not become the first
        // recent entry.
        QCOMPARE(QString::fromStdString(w_->state.currentFile), shp);
        QVERIFY(QString::fromStdString(w_->state.recent[0]) != shp);
        if (!closing) {
            QCOMPARE(statusLine(), "Stopped: " + out + " unchanged");
            // With no map on screen, the caption falls back to "Gridwell".
            QCOMPARE(w_->windowTitle(), QStringLiteral("Gridwell"));
        }
        QVERIFY(!boxOffThread_);
    }

    // Another map opened while each kind of job runs (File > Open, a recent entry, several
    // files): refused while the job runs, nothing breaks, and once it has ended the map opened
    // next is the one shown.
    void anotherMapDuringEveryKindOfJob() {
        // Two shapefiles of 300 records each, so that openFiles has several files to merge.
        const QString shp = makeShapefile(QStringLiteral("SU_Wood"), 300);
        const QString second = makeShapefile(QStringLiteral("SU_Water"), 300);
        const QString map = appFile(QStringLiteral("three.mp"));
        writeFile(map, kThreeSections);
        const QString other = appFile(QStringLiteral("other.mp"));
        writeFile(other, kThreeSections);
        const QString target = appFile(QStringLiteral("target.mp"));
        w_->openFile(map); // the map the pass works on, and the recent entry opened below
        gw::test::waitForJob(*w_);
        pickTile("SU", 55);
        w_->outputPanel().targetBox()->setText(target);

        const struct {
            const char* what;
            std::function<void()> start;
        } jobs[] = {
            {"conversion", [&] { w_->openFile(shp); }},
            {"merge",
             [&] {
                 w_->openFiles({shp, second});
             }},
            {"reading a map", [&] { w_->openFile(map); }},
            {"check", [&] { emit w_->tilePicker().checkClicked(); }},
            {"apply", [&] { emit w_->outputPanel().applyClicked(); }},
        };
        for (const auto& job : jobs) {
            // Each job is paced so tick 2 falls while it runs; the pace is cleared after the job,
            // so the opens that follow run at full speed.
            w_->workerPace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
            bool tried = false;
            whileWorking(job.start, [&](int tick) {
                if (tick != 2)
                    return;
                tried = true;
                w_->openFile(other);                  // refused: the job's command runs
                w_->menus().fileEntry(12)->trigger(); // so is a recent entry
                w_->openFiles({second, shp});         // and several files
                QVERIFY(w_->workRunning());
            });
            w_->workerPace = nullptr;
            QVERIFY2(tried, job.what);
            QVERIFY2(!w_->workRunning(), job.what);
            // The refused open never made other the current file.
            QVERIFY2(w_->state.currentFile != other.toStdString(), job.what);
            // Once the job has ended, the same open works: caption, preview map and status all
            // name other.
            w_->openFile(other);
            gw::test::waitForJob(*w_);
            QCOMPARE(w_->windowTitle(), other);
            QVERIFY2(w_->source().previewBox()->polishMap(), job.what);
            QCOMPARE(QString::fromStdString(w_->source().previewBox()->polishMap()->name), other);
            QCOMPARE(statusLine(), "Opened " + other);
            w_->openFile(map); // the pass works on this one again
            gw::test::waitForJob(*w_);
        }
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());
    }

    // The window goes (the program ends) while a job runs: the job is stopped and waited for,
    // what it waited for on the window's thread is dropped, and the old map stays as it was.
    void windowGoneWhileAJobRuns() {
        const QString shp = makeShapefile(QStringLiteral("SU_Wood"), 600);
        const QString out = appFile(QStringLiteral("SU_Wood.mp"));
        const QByteArray old = "[IMG ID]\r\nName=old\r\n[END-IMG ID]\r\n";
        writeFile(out, old);
        // The pace makes sure the worker is still busy when the window is destroyed.
        w_->workerPace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
        w_->openFile(shp);
        QVERIFY(w_->workRunning());
        QTest::qWait(50); // the worker is under way, posting to the window
        // Destroying the window while its job runs must stop the job and wait for it.
        w_.reset();
        // Events the worker posted before it stopped are delivered now, after the window is gone;
        // they must be dropped without touching it.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(readAll(out), old);
        QVERIFY(!QFile::exists(appFile(QStringLiteral("tmp0.tmp"))));
    }

    void statusLinesAndCaption() {
        const QString shp = makeShapefile(QStringLiteral("roads"), 3);
        const QString out = appFile(QStringLiteral("roads.mp"));
        const QString map = appFile(QStringLiteral("three.mp"));
        writeFile(map, kThreeSections);
        const QString binary = appFile(QStringLiteral("binary.mp"));
        // The length 17 is passed because the bytes hold zeros; without it, the array would end at
        // the first zero byte. The file still opens and reads as "nothing to draw".
        writeFile(binary, QByteArray("\x00\x01\x02\xff\xfe\x00 not a map", 17));
        // A copy with an upper-case name; converting it is refused with "Not converted", it leaves
        // the caption at "Gridwell", and it must not join the recent entries.
        const QString upper = appFile(QStringLiteral("data/ROADS.SHP"));
        QVERIFY(QFile::copy(shp, upper));
        const QString target = appFile(QStringLiteral("target.mp"));
        const QString kml = appFile(QStringLiteral("fr0.kml"));
        // Negative corrections are shown with U+2212, not a hyphen.
        const QString minus = QString(QChar(0x2212));
        const auto boxes = [this](const char* lat, const char* lon) {
            w_->tilePicker().coordinateBox(0)->setText(QString::fromLatin1(lat));
            w_->tilePicker().coordinateBox(1)->setText(QString::fromLatin1(lon));
        };
        QByteArray applied;

        const struct {
            const char* what;
            std::function<void()> command;
            QString status;
            QString caption;
            // Set only for commands that return while their job runs; the status line is then
            // checked before the wait.
            QString during = {}; // the line while the command runs, when it returns at once
        } cases[] = {
            {"convert",
             [&] {
                 // With both boxes at zero, the status carries no "added to every coordinate"
                 // clause.
                 boxes("0", "0");
                 w_->openFile(shp);
             },
             "Converted " + shp + " to " + out, out},
            {"convert with the boxes",
             [&] {
                 boxes("0.00052", "-0.00146");
                 w_->openFile(shp);
             },
             "Converted " + shp + " to " + out + ": Lat +0.00052 and Lon " + minus +
                 "0.00146 added to every coordinate",
             out},
            {"refused conversion", [&] { w_->openFile(upper); }, "Not converted: " + upper,
             QStringLiteral("Gridwell")},
            {"open", [&] { w_->openFile(map); }, "Opened " + map, map},
            {"open a binary file", [&] { w_->openFile(binary); },
             "Opened " + binary + ": nothing to draw", binary},
            {"apply",
             [&] {
                 w_->openFile(map);
                 gw::test::waitForJob(*w_);
                 pickTile("SU", 55);
                 boxes("0.00052", "-0.00146");
                 w_->outputPanel().targetBox()->setText(target);
                 QTest::mouseClick(w_->outputPanel().applyButton(), Qt::LeftButton);
                 gw::test::waitForJob(*w_);
                 applied = readAll(target);
             },
             "Applied to " + target + ": 3 sections shifted by +0.00052, " + minus + "0.00146",
             map},
            {"apply stopped",
             [&] {
                 boxes("1", "1");
                 // Each paced step asks for STOP, so the pass stops before it writes, and the
                 // target keeps the bytes of the earlier apply.
                 w_->workerPace = [this] { w_->stopRequested = true; };
                 QTest::mouseClick(w_->outputPanel().applyButton(), Qt::LeftButton);
                 w_->workerPace = nullptr;
             },
             "Stopped: " + target + " unchanged", map,
             "Applying to " + target + ": " + map + " shifted by +1.00000, +1.00000..."},
            {"check", [&] { emit w_->tilePicker().checkClicked(); },
             "Checked " + map + ": 3 sections shifted by +1.00000, +1.00000, shown as " + kml, map,
             "Checking " + map + ": shifting by +1.00000, +1.00000 into a KML..."},
        };
        for (const auto& c : cases) {
            boxes_.clear();
            c.command();
            // Commands that wait inside themselves leave during empty, so no mid-job line is
            // checked for them.
            if (!c.during.isEmpty()) {
                QVERIFY2(w_->workRunning(), c.what);
                QCOMPARE(statusLine(), c.during);
            }
            gw::test::waitForJob(*w_);
            QCOMPARE(statusLine(), c.status);
            QCOMPARE(w_->windowTitle(), c.caption);
            QVERIFY2(!w_->commandRunning(), c.what);
        }
        QCOMPARE(readAll(target), applied); // the stopped pass left it as it was
        // Worked: 51.00000 + 0.00052 = 51.00052 and -1.00000 - 0.00146 = -1.00146, the first point
        // of the first polyline after the apply.
        QVERIFY(applied.contains("(51.00052,-1.00146)"));
        // Exactly one document was opened through the shell, the check's KML.
        QCOMPARE(opened_, std::vector<std::string>{kml.toStdString()});
        QVERIFY(!openOffThread_); // the desktop is asked from the window's thread
        QVERIFY(!boxOffThread_);
        // A file that failed does not join the recent entries; the opened ones do.
        for (const std::string& entry : w_->state.recent)
            QVERIFY(entry != upper.toStdString());
    }
};

QTEST_MAIN(LongWorkTest)
#include "longwork_test.moc"
