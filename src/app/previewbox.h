#pragma once
// The preview picture box p1: a persistent white image of the box's size that keeps what is
// drawn on it, and the Canvas the previews draw through. It also keeps the file shown, so the
// user can zoom (wheel around the pointer, + and -), pan (drag) and fit again (Home or 0, or
// the context menu); zoomed or panned, the map is drawn again in a view of its own that keeps
// the fitted view's proportions, so zooming never changes the map's shape.
//
// A Polish map is kept as a snapshot (PolishSnapshot) that every redraw shares, so another map
// can be opened whatever is being drawn. A redraw never hands control to the event loop: a
// small map is drawn at once; a big one in the box's drawing thread into an image of its own,
// while the box goes on showing the last finished picture; a newer view replaces a request not
// yet started and stops one under way (the newest request wins).

#include "common/bigbuffer.h"
#include "common/canvas.h"
#include "preview/plotmp.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace gw {

class ShapePreview;

class PreviewBox : public QWidget, public Canvas {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent = nullptr);
    ~PreviewBox() override;

    // Canvas
    int width() const override;
    int height() const override;
    void clear() override;
    void setPixel(int x, int y, Colour c) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y, Colour c) override;
    void fillPolygon(const std::vector<Pixel>& corners, Colour c) override;

    // The retained picture (tests read its pixels).
    const QImage& image();

    // Keep a Polish map drawn elsewhere (read and drawn off the window's thread, the drawing
    // replayed here) in its fitted view, for zooming and panning.
    void keepPolish(PolishSnapshotPtr map);
    // The Polish map kept (none: no Polish map is kept).
    const PolishSnapshotPtr& polishMap() const { return polish_; }
    // Maps whose text is at least this many bytes are redrawn in the drawing thread (tests set
    // 0 to send every redraw there).
    void setThreadedRedrawFrom(std::size_t bytes) { threadedFrom_ = bytes; }
    // A redraw is under way in the drawing thread.
    bool redrawPending() const;
    // Keep the shapefile preview the conversion has just drawn (its fitted view and sketch;
    // `view` must outlive the box's use of it, until the next clear).
    void showShape(const ShapePreview& view);

    // Longitude and latitude under a pixel position of what is drawn; false when nothing is.
    bool readout(double xPx, double yPx, double& lon, double& lat) const;

    // The view: zoom by a factor keeping the point under (x, y) there; move the map by pixels;
    // back to the first, fitted view. Nothing happens while no file is kept.
    void zoomAt(double xPx, double yPx, double factor);
    void panBy(double dxPx, double dyPx);
    void fit();
    bool zoomed() const { return view_.has_value(); }
    const std::optional<MapView>& view() const { return view_; } // none: the fitted view

signals:
    // Pointer position over the box, in pixels (also after the view changed under it).
    void mouseMoved(double xPx, double yPx);
    // A picture drawn in the drawing thread is now shown.
    void redrawn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Kept { Nothing, Polish, Shape };

    // The view the first zoom or pan starts from: the fitted view, its proportions kept.
    MapView startView() const;
    // Leaves the fitted view for a view of its own (startView) when it has none; true when it
    // made one. Every way out of the fitted view (drag, zoom, pan) goes through here.
    bool ensureView();
    // Draw the kept file again in the current view.
    void redraw();
    void forget();
    // A picture from the drawing thread: shown when it answers the newest request.
    void takeDrawing(std::uint64_t request, const QImage& picture);

    QPainter& painter();
    void endPainting() const;
    // The image follows the box's size, also before the box is first shown.
    void syncSize() const;

    mutable QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    int curX_ = 0;
    int curY_ = 0;

    Kept kept_ = Kept::Nothing;
    PolishSnapshotPtr polish_; // the Polish map shown
    const ShapePreview* shape_ = nullptr;
    std::optional<MapView> view_; // none: the fitted view
    double startScale_ = 1;
    bool drawing_ = false; // a shapefile redraw draws on the box
    bool dragging_ = false;
    double dragLon_ = 0;
    double dragLat_ = 0;
    QPointF pointer_{-1, -1};

    class Drawer; // the drawing thread
    std::unique_ptr<Drawer> drawer_;
    std::uint64_t request_ = 0; // the newest redraw asked of the drawing thread
    std::uint64_t oldest_ = 0;  // pictures of this request and older are out of date
    std::uint64_t shown_ = 0;   // the request whose picture is shown
    std::size_t threadedFrom_ = std::size_t{4} << 20;
};

} // namespace gw
