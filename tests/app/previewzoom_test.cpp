// Zooming, panning and fitting the preview in the main window: the point under the pointer
// stays there, a drag moves the map by the dragged pixels, fit gives back the first picture,
// the status bar's longitude and latitude always belong to what is drawn, and a file that
// fails to open stays out of the recent entries.

#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/testwindow.h"
#include "app/windowmenus.h"
#include "common/qtfile.h"
#include "preview/plotmp.h"
#include "preview/polylineshp.h"

#include <shapefil.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;
using gw::test::writeFile;
using gw::test::writePolylineShapefile;

namespace {

// Roads from (51, -2) to (52, -1), along lon -1, and a short one near (51.9, -1.9).
const QByteArray kRoads = "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n\r\n"
                          "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                          "Data0=(51.00000,-2.00000),(52.00000,-1.00000)\r\n[END]\r\n"
                          "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                          "Data0=(51.00000,-1.00000),(51.50000,-1.00000)\r\n[END]\r\n"
                          "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                          "Data0=(51.90000,-1.90000),(51.95000,-1.95000)\r\n[END]\r\n";

bool inkNear(const QImage& img, QPoint p, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (img.valid(p.x() + dx, p.y() + dy) &&
                (img.pixel(p.x() + dx, p.y() + dy) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

// A map of `sections` road sections of 40 points each across (51, -2) to (52, -1).
QByteArray manyRoads(int sections) {
    QByteArray text = "[IMG ID]\r\nName=big\r\n[END-IMG ID]\r\n\r\n";
    for (int i = 0; i < sections; ++i) {
        text += "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=";
        for (int k = 0; k < 40; ++k) {
            const double lat = 51.0 + (i % 100) / 100.0 + k / 4000.0;
            const double lon = -2.0 + (i / 100) / 40.0 + (k % 2) / 100.0;
            text += (k ? "," : "") + QByteArray("(") + QByteArray::number(lat, 'f', 5) + "," +
                    QByteArray::number(lon, 'f', 5) + ")";
        }
        text += "\r\n[END]\r\n";
    }
    return text;
}

void wheel(QWidget* w, QPointF at, int notches) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void hover(QWidget* w, QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Longitude and latitude the box reads under a pixel position.
QPointF lonLat(gw::PreviewBox* box, QPointF at) {
    double lon = 0;
    double lat = 0;
    if (!box->readout(at.x(), at.y(), lon, lat))
        return {qQNaN(), qQNaN()};
    return {lon, lat};
}

// A pixel position is worth this many degrees at most in the box's current view.
double degreesPerPixel(gw::PreviewBox* box) {
    const QPointF a = lonLat(box, {10, 10});
    const QPointF b = lonLat(box, {11, 11});
    return std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

} // namespace

class PreviewZoomTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir app_;
    QTemporaryDir data_;
    std::unique_ptr<MainWindow> w_;
    std::vector<std::string> boxes_;

    gw::PreviewBox* box() { return w_->source().previewBox(); }

    void openRoads() {
        const QString mp = data_.filePath("roads.mp");
        writeFile(mp, kRoads);
        w_->openFile(mp);
        gw::test::waitForJob(*w_);
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());
    }

    // The pixel of a map point in the box's current view.
    QPoint pixelOf(double lon, double lat) {
        const gw::Pixel p = box()->view()->toPixel(lon, lat);
        return {p.x, p.y};
    }

private slots:
    void init() {
        QVERIFY(app_.isValid());
        QVERIFY(data_.isValid());
        boxes_.clear();
        w_ = gw::test::startedWindow(app_.path(), boxes_);
    }
    void cleanup() { w_.reset(); }

    void wheelKeepsThePointUnderThePointerAndTheMapsProportions() {
        openRoads();
        const QPointF at(box()->width() * 0.3, box()->height() * 0.6);
        const QPointF before = lonLat(box(), at);
        QVERIFY(!box()->zoomed());
        for (int notches : {1, 3, -2, 4}) {
            const double step = degreesPerPixel(box());
            wheel(box(), at, notches);
            QVERIFY(box()->zoomed());
            const QPointF after = lonLat(box(), at);
            QVERIFY2(std::abs(after.x() - before.x()) <= step &&
                         std::abs(after.y() - before.y()) <= step,
                     qPrintable(QString("moved to %1,%2").arg(after.x()).arg(after.y())));
        }
        // Zooming keeps the fitted view's proportions: the map's degree square is as wide for
        // its height after the notches as the fitted view drew it.
        const gw::MapView v = *box()->view();
        const double wide = v.column(-1) - v.column(-2);
        const double tall = v.row(51) - v.row(52);
        const gw::PolishFit& fit = box()->polishMap()->fit;
        const gw::TwipPoint sw = gw::plotPoint(51, -2, fit.bounds, fit.view);
        const gw::TwipPoint ne = gw::plotPoint(52, -1, fit.bounds, fit.view);
        const double fittedRatio = double(ne.x - sw.x) / double(sw.y - ne.y);
        QVERIFY2(std::abs(wide / tall - fittedRatio) < 0.02 * fittedRatio,
                 qPrintable(QString("%1 after, %2 fitted").arg(wide / tall).arg(fittedRatio)));
        // The road along lon -1 is drawn where the view puts it (the notch on that road, the
        // box's right edge, so it stays in the box).
        box()->fit();
        wheel(box(), QPointF(box()->width() * 0.975, box()->height() / 2.0), 1);
        const QImage img = box()->image();
        QVERIFY(inkNear(img, pixelOf(-1, 51.25)));
        QVERIFY(inkNear(img, pixelOf(-1.5, 51.5)));
        QVERIFY(!inkNear(img, pixelOf(-1.5, 51.2), 2));
    }

    void keysZoomAndFitRestoresTheFirstPicture() {
        openRoads();
        const QImage first = box()->image().copy();
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_Plus);
        QVERIFY(box()->zoomed());
        QVERIFY(box()->image() != first);
        const double scale = box()->view()->scale;
        QTest::keyClick(box(), Qt::Key_Minus);
        QVERIFY(std::abs(box()->view()->scale * 1.25 - scale) < 1e-9 * scale);
        for (Qt::Key key : {Qt::Key_Home, Qt::Key_0}) {
            QTest::keyClick(box(), Qt::Key_Plus);
            QTest::keyClick(box(), key);
            QVERIFY(!box()->zoomed());
            QVERIFY(box()->image() == first);
        }
    }

    // Redraws in the drawing thread: the box shows the newest view's picture, the same as
    // one drawn at once; another map opened while a redraw of a big one runs is the one shown,
    // and a late picture of the old map never replaces it.
    void redrawsInTheDrawingThread() {
        const QString big = data_.filePath("big.mp");
        writeFile(big, manyRoads(4000));
        box()->setThreadedRedrawFrom(0);
        w_->openFile(big);
        gw::test::waitForJob(*w_);
        QCOMPARE(w_->windowTitle(), big);
        const QPointF at(box()->width() * 0.4, box()->height() * 0.5);
        for (int i = 0; i < 4; ++i)
            wheel(box(), at, 1); // each asks for a picture: the newest wins
        QTRY_VERIFY_WITH_TIMEOUT(!box()->redrawPending(), 60000);
        QCoreApplication::sendPostedEvents(box());
        const QImage threaded = box()->image().copy();
        box()->setThreadedRedrawFrom(std::size_t(1) << 40);
        box()->panBy(0, 0); // the same view, drawn at once
        QVERIFY(box()->image() == threaded);

        // Another map opened while big redraws are under way.
        box()->setThreadedRedrawFrom(0);
        const QString roads = data_.filePath("roads.mp");
        writeFile(roads, kRoads);
        for (int i = 0; i < 3; ++i)
            wheel(box(), at, -1);
        w_->openFile(roads);
        gw::test::waitForJob(*w_);
        const QImage opened = box()->image().copy();
        QTRY_VERIFY_WITH_TIMEOUT(!box()->redrawPending(), 60000);
        QCoreApplication::sendPostedEvents(box());
        QCOMPARE(w_->windowTitle(), roads);
        QCOMPARE(QString::fromStdString(box()->polishMap()->name), roads);
        QVERIFY(!box()->zoomed());
        QVERIFY(box()->image() == opened); // no picture of the big map came late
        QVERIFY(inkNear(opened, QPoint(box()->width() / 2, box()->height() / 2), 200));
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());
    }

    void dragMovesTheMapByTheDraggedPixels() {
        openRoads();
        const QPoint from(box()->width() / 2, box()->height() / 2);
        const QPointF pressed = lonLat(box(), from);
        wheel(box(), from, 2); // zoomed first, then zoomed and dragged from the fitted view
        for (int round = 0; round < 2; ++round) {
            const QPointF under = lonLat(box(), from);
            const QPoint to = from + QPoint(37, -21);
            QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(box(), from + QPoint(5, 5));
            QTest::mouseMove(box(), to);
            QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, to);
            const QPointF now = lonLat(box(), to);
            const double step = degreesPerPixel(box());
            QVERIFY(std::abs(now.x() - under.x()) < step * 1e-6 + 1e-9);
            QVERIFY(std::abs(now.y() - under.y()) < step * 1e-6 + 1e-9);
            box()->fit();
            QCOMPARE(lonLat(box(), from), pressed);
        }
        // panBy moves a drawn point by exactly the pixels given.
        wheel(box(), QPoint(box()->width() * 975 / 1000, box()->height() / 2), 1);
        const QPoint road = pixelOf(-1, 51.25);
        box()->panBy(-40, 25);
        QCOMPARE(pixelOf(-1, 51.25), road + QPoint(-40, 25));
        QVERIFY(inkNear(box()->image(), road + QPoint(-40, 25)));
    }

    void zoomLimitsHoldWhenADragComesFirst() {
        openRoads();
        const QPoint from(box()->width() / 2, box()->height() / 2);
        QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(box(), from + QPoint(30, 10));
        QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 10));
        QVERIFY(box()->view().has_value());
        const double first = box()->view()->scale; // a drag keeps the first view's scale
        for (int i = 0; i < 30; ++i)
            wheel(box(), from, -1);
        QVERIFY(std::abs(box()->view()->scale - first / 8) < 1e-9 * first);
        for (int i = 0; i < 80; ++i)
            wheel(box(), from, 1);
        QVERIFY(std::abs(box()->view()->scale - first * 1e5) < 1e-9 * first * 1e5);
    }

    void readoutBelongsToTheMapShownAtFiveDecimals() {
        // A shapefile of another place first: the map opened next has its own readout.
        const QString shp = data_.filePath("far.shp");
        writePolylineShapefile(shp, {10.0, 11.0}, {40.0, 41.0}, "Road");
        w_->openFile(shp);
        gw::test::waitForJob(*w_);
        QCOMPARE(w_->shape.view.viewSet, 1);
        openRoads();

        const QImage img = box()->image();
        gw::PlotBounds b;
        b.add(51, -2);
        b.add(52, -1);
        const gw::PlotView v = gw::plotView(img.width() * 15L, img.height() * 15L);
        const gw::TwipPoint t = gw::plotPoint(51.5, -1.5, b, v);
        const QPoint at(gw::twipsToPixel(t.x), gw::twipsToPixel(t.y));
        for (bool zoom : {false, true}) {
            if (zoom)
                wheel(box(), at, 2);
            hover(box(), at);
            const QPointF shown = lonLat(box(), at);
            QCOMPARE(w_->status().panel(1)->text(), QString::number(shown.x(), 'f', 5));
            QCOMPARE(w_->status().panel(2)->text(), QString::number(shown.y(), 'f', 5));
            QVERIFY(std::abs(shown.x() + 1.5) < 2 * degreesPerPixel(box()));
            QVERIFY(std::abs(shown.y() - 51.5) < 2 * degreesPerPixel(box()));
        }
        // A key zoom changes the map under a still pointer: the readout follows.
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_Plus);
        const QPointF shown = lonLat(box(), at);
        if (box()->underMouse())
            QCOMPARE(w_->status().panel(1)->text(), QString::number(shown.x(), 'f', 5));
    }

    void shapefileZoomsAndFitsAgain() {
        const QString shp = data_.filePath("lanes.shp");
        writePolylineShapefile(shp, {-2.0, -1.5, -1.0}, {51.0, 51.5, 51.2}, "Road");
        w_->openFile(shp);
        gw::test::waitForJob(*w_);
        QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_.front().c_str());
        const QImage first = box()->image().copy();
        const gw::Pixel corner = w_->shape.view.toPixel(-1.5, 51.5);
        const QPointF at(corner.x, corner.y);
        const QPointF before = lonLat(box(), at);
        const double step = degreesPerPixel(box());
        wheel(box(), at, 3);
        const QPointF after = lonLat(box(), at);
        QVERIFY(std::abs(after.x() - before.x()) <= step &&
                std::abs(after.y() - before.y()) <= step);
        QVERIFY(inkNear(box()->image(), pixelOf(-1.5, 51.5)));
        QVERIFY(inkNear(box()->image(), pixelOf(-1.25, 51.35)));
        box()->fit();
        QVERIFY(box()->image() == first);
        // Zoomed far out the line still leaves a pixel.
        for (int i = 0; i < 30; ++i)
            wheel(box(), at, -1);
        QVERIFY(inkNear(box()->image(), pixelOf(-1.5, 51.5), 0));
    }

    void aFileThatFailsStaysOutOfTheRecentEntries() {
        const QString broken = data_.filePath("broken.shp");
        writeFile(broken, QByteArray(100, 'x')); // no shapefile header
        w_->openFile(broken);
        gw::test::waitForJob(*w_);
        QVERIFY(!boxes_.empty());
        QVERIFY(w_->state.recent[0] != broken.toStdString());
        boxes_.clear();
        openRoads();
        QCOMPARE(w_->state.recent[0], data_.filePath("roads.mp").toStdString());
    }
};

QTEST_MAIN(PreviewZoomTest)
#include "previewzoom_test.moc"
