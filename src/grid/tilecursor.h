#pragma once
// The keyboard's way into the tile picker: one stop of the Tab chain laid over the 10 x 10 tile
// labels. The arrow keys move a cursor from tile to tile, Enter (or Space) picks the tile under
// it as a click on that tile does, and while it has the focus a mark outlines that tile. The
// mouse goes through it to the labels.

#include <QWidget>

namespace gw {

// The tile an arrow key moves the cursor to from `tile` (0..99: the tens digit is the column
// from the west, the units digit the row up from the south): Left and Right one column, Up one
// row north, Down one row south. At the grid's edge, and for any other key, the tile stays.
int tileAfterKey(int tile, int key);

class TileCursor : public QWidget {
    Q_OBJECT
public:
    explicit TileCursor(QWidget* parent);

    // Lays the cursor over the grid whose tile 0 (the south-west tile) has this geometry.
    void coverGrid(const QRect& tile0);

    int current() const { return current_; }
    void setCurrent(int tile); // 0..99; other values are ignored

signals:
    void picked(int tile); // Enter, Return or Space

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect tileRect(int tile) const;

    int current_ = 0;
    QSize cell_;
};

} // namespace gw
