#pragma once
// One tile of the tile picker (an element of lab2): a label that reports mouse presses with
// its index.

#include <QLabel>
#include <QMouseEvent>

namespace gw {

class TileLabel : public QLabel {
    Q_OBJECT
public:
    explicit TileLabel(int tileIndex, QWidget* parent = nullptr)
        : QLabel(parent), index(tileIndex) {}

    int index = 0;

signals:
    void pressed(int index, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override {
        emit pressed(index, event->button());
        QLabel::mousePressEvent(event);
    }
};

} // namespace gw
