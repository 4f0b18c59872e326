// The previews in the main window: opening a Polish map and a shapefile through the window's
// Open handler draws them into p1's retained image where their data lies.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/testwindow.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "preview/plotmp.h"
#include "preview/polylineshp.h"

#include <shapefil.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;
using gw::test::writeFile;
using gw::test::writePolylineShapefile;

namespace {

// Alpha is masked off so only the RGB value decides whiteness.
bool isWhite(QRgb p) {
    return (p & 0xFFFFFF) == 0xFFFFFF;
}

// Some pixel within `r` of (x, y) is inked (in `colour`, when given).
bool inkNear(const QImage& img, int x, int y, int r = 1, QColor colour = QColor()) {
    // Scans a (2r+1)-square: r = 1 checks 9 pixels, r = 2 checks 25, which tolerates rounding in
    // the expected position.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            // Off-image pixels are skipped, so points on the map's corners, at the box's edge,
            // don't read out of range.
            if (!img.valid(px, py))
                continue;
            const QRgb p = img.pixel(px, py);
            // Without a colour any non-white pixel counts; with one, only an exact RGB match does.
            if (colour.isValid() ? (p & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF) : !isWhite(p))
                return true;
        }
    return false;
}

// Where the Polish preview puts a point, in pixels of a box of the image's size, for the
// measured bounds lat 51..52, lon -2..-1.
QPoint polishPixel(const QImage& img, double lat, double lon) {
    // The view is sized from the image's pixel size times 15, in long arithmetic, so the expected
    // point is computed for the size the preview drew into.
    gw::PlotView v = gw::plotView(img.width() * 15L, img.height() * 15L);
    gw::PlotBounds b;
    b.add(51, -2);
    b.add(52, -1);
    gw::TwipPoint t = gw::plotPoint(lat, lon, b, v);
    return {gw::twipsToPixel(t.x), gw::twipsToPixel(t.y)};
}

} // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT

private:
    // app_ is handed to startedWindow; data_ holds the map files each test writes.
    QTemporaryDir app_;
    QTemporaryDir data_;
    std::unique_ptr<MainWindow> w_;
    // Filled through startedWindow; each test requires it empty after opening and prints its first
    // entry on failure.
    std::vector<std::string> boxes_;

private slots:
    // Runs before each test slot: a fresh window and an empty boxes_ keep one test's state out of
    // the next.
    void init() {
        QVERIFY(app_.isValid());
        QVERIFY(data_.isValid());
        boxes_.clear();
        w_ = gw::test::startedWindow(app_.path(), boxes_);
    }
    // The window is destroyed after each slot, before the temporary directories go.
    void cleanup() { w_.reset(); }

    void polishMapIsDrawnWhereItsDataLies() {
        const QString mp = data_.filePath("roads.mp");
        // Three roads: a diagonal from (51, -2) to (52, -1), one along lon -1, and a short one
        // near (51.9, -1.9); together they span the bounds polishPixel assumes.
        writeFile(mp, "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n\r\n"
                      "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                      "Data0=(51.00000,-2.00000),(52.00000,-1.00000)\r\n[END]\r\n"
                      "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                      "Data0=(51.00000,-1.00000),(51.50000,-1.00000)\r\n[END]\r\n"
                      "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                      "Data0=(51.90000,-1.90000),(51.95000,-1.95000)\r\n[END]\r\n");
        w_->openFile(mp);
        // Opening runs as a job, so the image is only read once it has finished.
        gw::test::waitForJob(*w_);
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());

        const QImage img = w_->source().previewBox()->image();
        QVERIFY(img.width() > 50 && img.height() > 50);
        const QColor red(255, 0, 0);
        for (auto [lat, lon] :
             {std::pair{51.0, -2.0}, {51.5, -1.5}, {52.0, -1.0}, {51.25, -1.0}, {51.5, -1.0}}) {
            const QPoint p = polishPixel(img, lat, lon);
            QVERIFY2(inkNear(img, p.x(), p.y(), 1, red),
                     qPrintable(QString("no road at %1,%2").arg(p.x()).arg(p.y())));
        }
        // The last section is drawn too; the box's middle south stays white.
        const QPoint nw = polishPixel(img, 51.92, -1.92);
        QVERIFY(inkNear(img, nw.x(), nw.y(), 1, red));
        const QPoint south = polishPixel(img, 51.1, -1.5);
        // (51.1, -1.5) is south of the diagonal, which crosses lon -1.5 at lat 51.5, and west of
        // the lon -1 road; the radius of 2 leaves extra margin.
        QVERIFY(!inkNear(img, south.x(), south.y(), 2));
    }

    void shapefileIsDrawnWhereItsDataLies() {
        const QString shp = data_.filePath("lanes.shp");
        // Longitudes then latitudes: vertices (-2, 51), (-1.5, 51.5) and (-1, 51.2).
        writePolylineShapefile(shp, {-2.0, -1.5, -1.0}, {51.0, 51.5, 51.2}, "Road");
        w_->openFile(shp);
        gw::test::waitForJob(*w_);
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());
        // Required before shape.view.toPixel below is used to find where the preview drew.
        QCOMPARE(w_->shape.view.viewSet, 1);

        const QImage img = w_->source().previewBox()->image();
        // Two vertices, the first segment's midpoint (-1.75, 51.25), and the last vertex.
        for (auto [x, y] : {std::pair{-2.0, 51.0}, {-1.75, 51.25}, {-1.5, 51.5}, {-1.0, 51.2}}) {
            const gw::Pixel p = w_->shape.view.toPixel(x, y);
            QVERIFY2(inkNear(img, p.x, p.y),
                     qPrintable(QString("nothing drawn at %1,%2").arg(p.x).arg(p.y)));
        }
        // Below the line, inside the box: white.
        const gw::Pixel south = w_->shape.view.toPixel(-1.2, 51.0);
        // The second segment runs from (-1.5, 51.5) to (-1, 51.2), crossing lon -1.2 near lat
        // 51.32, so (-1.2, 51.0) lies clear below it.
        QVERIFY(!inkNear(img, south.x, south.y, 2));
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "previewwindow_test.moc"
