#pragma once
// Drawn decorations of the main window: filled rectangles (plain or rounded) and thick lines.

#include <QColor>
#include <QFrame>
#include <QWidget>

namespace gw {

// A filled rectangle with a thin border (Shape1, Shape2).
class ShapeFrame : public QFrame {
    Q_OBJECT
public:
    ShapeFrame(const QColor& fill, const QColor& border, bool rounded, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    bool rounded_;
};

// A straight line of a given width and colour between two points of the parent (Line1).
class LineWidget : public QWidget {
    Q_OBJECT
public:
    LineWidget(QPoint from, QPoint to, int width, const QColor& colour, QWidget* parent = nullptr);
    QPoint from() const { return from_; }
    QPoint to() const { return to_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint from_;
    QPoint to_;
    int lineWidth_;
    QColor colour_;
};

} // namespace gw
