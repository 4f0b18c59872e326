// The preview box: a retained white picture that the previews draw on through Canvas.

#include "app/previewbox.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

using gw::Pixel;
using gw::PreviewBox;

namespace {
// Opaque white, as QImage::pixel returns it, which the untouched, grown and cleared parts of the
// box are compared against.
const QRgb kWhite = qRgb(255, 255, 255);
} // namespace

class PreviewBoxTest : public QObject {
    Q_OBJECT

private slots:
    // No show() here: the Canvas size must already follow setGeometry, and the retained image must
    // already reach the last pixel (39, 29) in white.
    void sizeFollowsTheBoxBeforeItIsShown() {
        PreviewBox box;
        box.setGeometry(0, 0, 40, 30);
        // Reading through the Canvas base checks the size the previews see, not only the widget's
        // own.
        const gw::Canvas& canvas = box;
        QCOMPARE(canvas.width(), 40);
        QCOMPARE(canvas.height(), 30);
        QCOMPARE(box.image().pixel(39, 29), kWhite);
    }

    void pixelsLinesAndClear() {
        PreviewBox box;
        box.resize(20, 20);
        gw::Canvas& c = box;
        c.setPixel(3, 4, gw::rgb(255, 0, 0));
        // (-1, 50) lies outside the 20x20 box on both axes, so neither coordinate may wrap onto a
        // visible pixel.
        c.setPixel(-1, 50, gw::rgb(255, 0, 0)); // outside: ignored
        c.moveTo(0, 10);
        c.lineTo(9, 10, gw::rgb(0, 0, 255));
        c.lineTo(9, 15, gw::rgb(0, 128, 0)); // from the current position
        const QImage img = box.image();
        QCOMPARE(img.pixel(3, 4), qRgb(255, 0, 0));
        // Only x 0..8 are checked: (9, 10) ends the blue line but also starts the green one, so
        // its final colour is left open.
        for (int x = 0; x < 9; ++x)
            QCOMPARE(img.pixel(x, 10), qRgb(0, 0, 255));
        // (9, 12) is inside the green segment from (9, 10) to (9, 15), which proves lineTo began
        // at the position the blue line left.
        QCOMPARE(img.pixel(9, 12), qRgb(0, 128, 0));
        QCOMPARE(img.pixel(0, 11), kWhite); // one pixel wide
        QCOMPARE(img.pixel(5, 5), kWhite);

        // The whole image is scanned after clear, not just the drawn pixels, so a stray pixel
        // anywhere would fail.
        c.clear();
        const QImage cleared = box.image();
        for (int y = 0; y < cleared.height(); ++y)
            for (int x = 0; x < cleared.width(); ++x)
                QCOMPARE(cleared.pixel(x, y), kWhite);
    }

    void polygonsFillEvenOddWithoutOutline() {
        PreviewBox box;
        box.resize(40, 40);
        gw::Canvas& c = box;
        // An outer square and an inner square in one polygon: the inner one is a hole.
        const std::vector<Pixel> ring = {{0, 0},   {30, 0},  {30, 30}, {0, 30},  {0, 0},
                                         {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
        c.fillPolygon(ring, gw::rgb(0, 128, 0));
        const QImage img = box.image();
        // (5, 5) and (25, 25) lie only in the outer square, while (15, 15) is inside both, so
        // even-odd leaves it white.
        QCOMPARE(img.pixel(5, 5), qRgb(0, 128, 0));
        QCOMPARE(img.pixel(25, 25), qRgb(0, 128, 0));
        QCOMPARE(img.pixel(15, 15), kWhite); // the hole
        QCOMPARE(img.pixel(35, 35), kWhite);
        c.fillPolygon({{0, 0}, {5, 5}}, gw::rgb(255, 0, 0)); // fewer than 3 corners: nothing
        QCOMPARE(box.image().pixel(35, 35), kWhite);
    }

    void drawingSurvivesRepaintAndGrowing() {
        PreviewBox box;
        box.resize(20, 20);
        // Shown and exposed so repaint() really paints; the strokes must persist in the retained
        // image, not only on screen.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.moveTo(0, 0);
        box.lineTo(10, 0, gw::rgb(255, 0, 0));
        box.repaint();
        box.lineTo(10, 10, gw::rgb(255, 0, 0));
        // Growing to 30x30 must keep earlier strokes at their pixels and fill the new area, such
        // as (25, 25), with white.
        box.resize(30, 30);
        QCOMPARE(box.image().pixel(5, 0), qRgb(255, 0, 0));
        QCOMPARE(box.image().pixel(10, 5), qRgb(255, 0, 0));
        QCOMPARE(box.image().pixel(25, 25), kWhite);
        // grab() renders the widget itself, so this checks that what is painted matches the
        // retained image.
        const QImage shown = box.grab().toImage();
        QCOMPARE(shown.pixel(5, 0), qRgb(255, 0, 0));
    }

    void reportsMouseMoves() {
        PreviewBox box;
        box.resize(50, 50);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy moved(&box, &PreviewBox::mouseMoved);
        // A fractional x of 12.5 checks that mouseMoved carries the local position as a double
        // rather than a rounded pixel.
        QMouseEvent ev(QEvent::MouseMove, QPointF(12.5, 7), box.mapToGlobal(QPointF(12.5, 7)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &ev);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved[0][0].toDouble(), 12.5);
        QCOMPARE(moved[0][1].toDouble(), 7.0);
    }
};

QTEST_MAIN(PreviewBoxTest)
#include "previewbox_test.moc"
