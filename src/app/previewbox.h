#pragma once
// The preview picture box p1: a persistent white image of the box's size that keeps what is
// drawn on it, and the Canvas the previews draw through. It also keeps the file shown, so the
// user can zoom (wheel around the pointer, + and -), pan (drag) and fit again (Home or 0, or
// the context menu); zoomed or panned, the map is drawn again in true shape.

#include "common/bigbuffer.h"
#include "common/canvas.h"
#include "preview/plotmp.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace gw {

class Host;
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

    // Preview a Polish map file in the fitted view and keep it for zooming; false when the
    // file could not be read.
    bool showPolish(Host& host, const std::filesystem::path& path);
    // Keep a Polish map drawn elsewhere (read and drawn off the window's thread, the drawing
    // replayed here) in the fitted view `fit`, for zooming; `host` serves the later redraws.
    void keepPolish(Host& host, WholeText text, const std::string& name, const PolishFit& fit);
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

    // The true-shape view the first zoom or pan starts from.
    MapView startView() const;
    // Leaves the fitted view for a view of its own (startView) when it has none; true when it
    // made one. Every way out of the fitted view (drag, zoom, pan) goes through here.
    bool ensureView();
    // Draw the kept file again in the current view (after a change made while drawing, again).
    void redraw();
    void forget();

    QPainter& painter();
    void endPainting() const;
    // The image follows the box's size, also before the box is first shown.
    void syncSize() const;

    mutable QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    int curX_ = 0;
    int curY_ = 0;

    Kept kept_ = Kept::Nothing;
    Host* host_ = nullptr;
    WholeText text_; // the Polish file shown
    std::string name_;
    PolishFit polishFit_;
    const ShapePreview* shape_ = nullptr;
    std::optional<MapView> view_; // none: the fitted view
    double startScale_ = 1;
    bool drawing_ = false; // our own redraw is running
    bool again_ = false;   // the view changed during it
    bool dragging_ = false;
    double dragLon_ = 0;
    double dragLat_ = 0;
    QPointF pointer_{-1, -1};
};

} // namespace gw
