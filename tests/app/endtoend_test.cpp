// The whole road through the window: a shapefile converted, a region and tile picked, the
// correction applied to a target in a folder whose path holds a blank, the map compiled by
// Debian's mkgmap into the IMG folder, listed, and deleted again.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"

#include "app/qthost.h"
#include "common/tempdir.h"
#include "grid/gridtables.h"
#include "shape/fixtures.h"
#include "widgets/folderlist.h"
#include "widgets/tilelabel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;

namespace {
// The test looks for the mkgmap jar only at this fixed path.
const char* const kJar = "/usr/share/mkgmap/mkgmap.jar";
}

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void shapefileToImgAndBack() {
        // Without the jar, or without a java executable on the PATH, the test is skipped instead
        // of failing.
        if (!QFile::exists(QString::fromLatin1(kJar)) ||
            QStandardPaths::findExecutable(QStringLiteral("java")).isEmpty())
            QSKIP("mkgmap.jar or java is not installed");

        // Three separate temporary folders keep the program folder, the data and the IMG output
        // apart, so the test can tell where each file was written; the data folder's template
        // holds blanks, so every path to the source and target carries a space.
        QTemporaryDir app;
        QTemporaryDir data(QDir::tempPath() + QStringLiteral("/gw end to end XXXXXX"));
        QTemporaryDir img;
        QVERIFY(app.isValid() && data.isValid() && img.isValid());

        // Woodland, water and another class, south of Basingstoke.
        gw::test::ShpFile shp;
        // The bounding box spans -1.2 to -0.9 in x and 51.2 to 51.3 in y, and it covers the three
        // rings placed at x = -1.2, -1.0 and -1.1.
        shp.box = {-1.2, 51.2, -0.9, 51.3};
        shp.addPoly({gw::test::ring(-1.2, 51.2)});
        shp.addPoly({gw::test::ring(-1.0, 51.2)});
        shp.addPoly({gw::test::ring(-1.1, 51.2)});
        const std::filesystem::path source =
            data.filePath(QStringLiteral("wood.shp")).toStdString();
        gw::test::writeBytes(source, shp.bytes());
        // The class table gives the three records, in the order written, the names Woodland, Water
        // and Scrubland.
        gw::test::writeClassTable(data.filePath(QStringLiteral("wood.dbf")).toStdString(),
                                  {"Woodland", "Water", "Scrubland"});

        std::vector<std::string> boxes;
        MainWindow w;
        // Every message box text goes into boxes and the hook returns true, so no dialog waits for
        // a click; boxes must stay empty until the delete question at the end.
        w.qtHost().messageHook = [&boxes](QtHost::Box, const std::string& text) {
            boxes.push_back(text);
            return true;
        };
        w.start(app.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // openFile returns once the conversion has started; after waitForJob the current file is
        // the .mp written into the program folder, not a file beside the shapefile.
        w.openFile(QString::fromStdString(source.string()));
        gw::test::waitForJob(w);
        QCOMPARE(QString::fromStdString(w.state.currentFile),
                 app.filePath(QStringLiteral("wood.mp")));
        QVERIFY(boxes.empty());

        // Region SU, tile 55: its built-in correction shows in the boxes.
        QTreeWidgetItem* su = w.tilePicker().regionList()->topLevelItem(gw::regionIndex("SU") - 1);
        QVERIFY(su);
        w.tilePicker().regionList()->scrollToItem(su);
        QTest::mouseClick(w.tilePicker().regionList()->viewport(), Qt::LeftButton, {},
                          w.tilePicker().regionList()->visualItemRect(su).center());
        QCOMPARE(w.tilePicker().selectionLabel(1)->text(), QStringLiteral("SU"));
        // Pressing and releasing on tile 55's label selects it: the second selection label shows
        // "55" and the first coordinate box shows that tile's built-in correction.
        QTest::mousePress(w.tilePicker().tileLabel(55), Qt::LeftButton);
        QTest::mouseRelease(w.tilePicker().tileLabel(55), Qt::LeftButton);
        QCOMPARE(w.tilePicker().selectionLabel(2)->text(), QStringLiteral("55"));
        QCOMPARE(w.tilePicker().coordinateBox(0)->text(), QStringLiteral("0.00052"));

        // The target's own name holds a blank as well, inside the folder whose name has blanks.
        const QString target = data.filePath(QStringLiteral("target map.mp"));
        w.outputPanel().targetBox()->setText(target);
        QTest::mouseClick(w.outputPanel().applyButton(), Qt::LeftButton);
        gw::test::waitForJob(w);
        QVERIFY(w.state.correctionApplied);
        QVERIFY(QFile::exists(target));

        // The jar path and the IMG folder are set before Create IMG is clicked, so mkgmap runs
        // from kJar and writes into img.
        w.state.mkgmapJar = kJar;
        w.showImgDir(img.path());
        w.outputPanel().mapNumberBox()->setText(QStringLiteral("11110000"));
        QTest::mouseClick(w.outputPanel().createImgButton(), Qt::LeftButton);
        gw::test::waitForJob(w); // until mkgmap has ended
        QVERIFY2(boxes.empty(), boxes.empty() ? "" : boxes.back().c_str());
        QVERIFY(QFile::exists(img.filePath(QStringLiteral("11110000.img"))));
        // The IMG must exist only in the folder given to showImgDir, not in the program folder
        // that holds the .mp.
        QVERIFY(!QFile::exists(app.filePath(QStringLiteral("11110000.img"))));
        QCOMPARE(w.outputPanel().imgList()->count(), 1);
        QCOMPARE(w.outputPanel().imgList()->item(0)->text(), QStringLiteral("11110000.img"));

        // With row 0 selected, imgListEntry(2) asks the delete question; the hook records it and
        // answers true, so the file is removed and the list is empty.
        w.outputPanel().imgList()->setCurrentRow(0);
        w.outputPanel().imgListEntry(2)->trigger();
        QCOMPARE(boxes.back(), std::string("Are you sure you want to delete 11110000.img"));
        QVERIFY(!QFile::exists(img.filePath(QStringLiteral("11110000.img"))));
        QCOMPARE(w.outputPanel().imgList()->count(), 0);
    }
};

QTEST_MAIN(EndToEndTest)
#include "endtoend_test.moc"
