#pragma once
// A work area of the main window: a transparent widget over the area's background (Shape1),
// holding the area's controls. Places are given in twips of the window's client area, so an
// area's controls sit at the very pixels they would sit at as children of the client area.

#include "widgets/shapes.h"
#include "widgets/twips.h"
#include "widgets/widgetnames.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gw {

class WorkArea : public QWidget {
    Q_OBJECT
public:
    // left, top, width, height: the area's place in twips of the client area.
    WorkArea(int left, int top, int width, int height, QWidget* parent);

    // A client-area rectangle or point in twips, as pixels inside this area.
    QRect at(int left, int top, int width, int height) const;
    QPoint at(int x, int y) const;

    // The background Shape1(index) at a place in twips of the client area, below every
    // control: made before them.
    ShapeFrame* addBackground(int index, int left, int top, int width, int height);
};

// "Label7_3": the object name of an element of a control array.
QString element(const char* array, int index);
void setColours(QWidget* w, const QColor& text, const QColor& back = QColor());
// A caption label at a place; its size follows its text.
QLabel* caption(WorkArea* area, const QString& name, const QString& text, int x, int y);
// A right-aligned caption that ends just before the control it names.
QLabel* captionBefore(WorkArea* area, const QString& name, const QString& text, int x, int y,
                      const QWidget* control);
// The big area number "1".."4" (Label7).
QLabel* areaNumber(WorkArea* area, int index, const QString& text, int x, int y);
QPushButton* button(WorkArea* area, const QString& name, const QString& text, QRect r);
// A flat button in one colour.
void flatColoured(QPushButton* b, const QColor& c);
QLineEdit* textBox(WorkArea* area, const QString& name, const QString& accessible,
                   const QString& text, QRect r);
QComboBox* comboBox(WorkArea* area, const QString& name, const QString& accessible,
                    const QString& text, QRect r);

} // namespace gw
