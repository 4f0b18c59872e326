/*
 * Gives the 10 x 10 tile labels a keyboard cursor through a widget that lies over them and lets
 * mouse events through. coverGrid sizes it from tile 0's rectangle; the arrow keys move the
 * current tile through tileAfterKey, and Enter, Return or Space emit picked. A frame around the
 * current tile is drawn only while the widget has the focus, and only after coverGrid has set a
 * cell size.
 */
#include "grid/tilecursor.h"

#include <QKeyEvent>
#include <QPainter>

namespace gw {

int tileAfterKey(int tile, int key) {
    // For tile 54, column 5 and row 4: Left gives 44, Up gives 55, and Up from row 9 leaves the
    // tile where it is.
    const int column = tile / 10;
    const int row = tile % 10;
    switch (key) {
    case Qt::Key_Left:
        return column > 0 ? tile - 10 : tile;
    case Qt::Key_Right:
        return column < 9 ? tile + 10 : tile;
    case Qt::Key_Up:
        return row < 9 ? tile + 1 : tile;
    case Qt::Key_Down:
        return row > 0 ? tile - 1 : tile;
    default:
        return tile;
    }
}

TileCursor::TileCursor(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks and tips belong to the labels
    setAttribute(Qt::WA_NoSystemBackground);
}

void TileCursor::coverGrid(const QRect& tile0) {
    cell_ = tile0.size();
    // Tile 0 is the bottom-left cell, so the widget's top lies nine rows above tile 0's top.
    setGeometry(tile0.left(), tile0.top() - 9 * tile0.height(), 10 * tile0.width(),
                10 * tile0.height());
}

void TileCursor::setCurrent(int tile) {
    // An unchanged tile causes no repaint.
    if (tile < 0 || tile >= 100 || tile == current_)
        return;
    current_ = tile;
    update();
}

QRect TileCursor::tileRect(int tile) const {
    // Rows are flipped so that row 0 lies at the bottom; with 20 x 20 cells, tile 54 sits at x
    // 100, y 100.
    return QRect((tile / 10) * cell_.width(), (9 - tile % 10) * cell_.height(), cell_.width(),
                 cell_.height());
}

void TileCursor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only the keypad modifier is allowed; Shift or Ctrl with an arrow passes to QWidget, for
        // instance for focus handling.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        setCurrent(tileAfterKey(current_, event->key()));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        emit picked(current_);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TileCursor::paintEvent(QPaintEvent*) {
    if (!hasFocus() || cell_.isEmpty())
        return;
    // A black frame with a white one inside: seen on every tile colour.
    QPainter p(this);
    const QRect r = tileRect(current_);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawRect(r.adjusted(3, 3, -4, -4));
}

void TileCursor::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The frame is drawn only with focus, so a focus change must repaint.
    update();
}

void TileCursor::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace gw
