/*
 * Builds the controls of a main-window work area. WorkArea is placed in twips of the client area.
 * Its at() overloads turn client-area twips into pixels inside the area by subtracting the area's
 * own position, so every helper here is given client-area twips. Each free helper creates a child
 * of the area and names it through named(), setting the object name, accessible name and
 * description. It then sets the child's place. addBackground puts the Shape1 frame under the
 * controls.
 */
#include "widgets/workarea.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace gw {

WorkArea::WorkArea(int left, int top, int width, int height, QWidget* parent) : QWidget(parent) {
    setGeometry(twipsRect(left, top, width, height));
}

ShapeFrame* WorkArea::addBackground(int index, int left, int top, int width, int height) {
    auto* f = new ShapeFrame(QColor(224, 224, 224), QColor(64, 64, 64), false, this);
    // Named by hand so that the accessible name is the fixed "Area" while the description is the
    // element name, such as "Shape1_2".
    f->setObjectName(element("Shape1", index));
    f->setAccessibleName(QStringLiteral("Area"));
    f->setAccessibleDescription(f->objectName());
    f->setGeometry(at(left, top, width, height));
    // lower() puts the frame below the siblings that already exist; controls created later stack
    // above it anyway.
    f->lower();
    return f;
}

QRect WorkArea::at(int left, int top, int width, int height) const {
    // Example: the area sits at twips (1500, 3000), pixel (100, 200); a rectangle at twips (1650,
    // 3150) maps to pixel (110, 210) and so lands at (10, 10) inside the area.
    return twipsRect(left, top, width, height).translated(-pos());
}

QPoint WorkArea::at(int x, int y) const {
    return twipsPoint(x, y) - pos();
}

QString element(const char* array, int index) {
    // element("Shape1", 2) gives "Shape1_2".
    return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
}

void setColours(QWidget* w, const QColor& text, const QColor& back) {
    QPalette pal = w->palette();
    // An invalid QColor, the default for back, leaves that group of roles untouched, so
    // setColours(w, red) changes only the text colours.
    if (text.isValid()) {
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::ButtonText, text);
    }
    if (back.isValid()) {
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Button, back);
        // Without auto-fill the widget does not paint its Window colour.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

QLabel* caption(WorkArea* area, const QString& name, const QString& text, int x, int y) {
    auto* l = named(new QLabel(text, area), name, text);
    l->move(area->at(x, y));
    l->adjustSize();
    return l;
}

QLabel* captionBefore(WorkArea* area, const QString& name, const QString& text, int x, int y,
                      const QWidget* control) {
    auto* l = named(new QLabel(text, area), name, text);
    l->adjustSize();
    const QPoint topLeft = area->at(x, y);
    // Example: a label 40 pixels wide at x 10, with the control at x 100, gets width max(40, 86) =
    // 86, so the right-aligned text ends 4 pixels before the control. A text wider than the gap
    // keeps its own width.
    const int width = std::max(l->width(), control->x() - 4 - topLeft.x());
    l->setGeometry(topLeft.x(), topLeft.y(), width, l->height());
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return l;
}

QLabel* areaNumber(WorkArea* area, int index, const QString& text, int x, int y) {
    auto* l = caption(area, element("Label7", index), text, x, y);
    l->setFont(arial(16.2, true));
    l->setAccessibleName(QStringLiteral("Area ") + text);
    // Resized again because the larger bold font widens the text that caption() measured.
    l->adjustSize();
    return l;
}

QPushButton* button(WorkArea* area, const QString& name, const QString& text, QRect r) {
    // The accessible name is the caption without its mnemonic mark ("&").
    auto* b = named(new QPushButton(text, area), name, QString(text).remove(QLatin1Char('&')));
    b->setGeometry(r);
    return b;
}

void flatColoured(QPushButton* b, const QColor& c) {
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }"
                       "QPushButton:pressed { border: 1px solid #000000; }")
            .arg(c.name()));
}

QLineEdit* textBox(WorkArea* area, const QString& name, const QString& accessible,
                   const QString& text, QRect r) {
    auto* t = named(new QLineEdit(text, area), name, accessible);
    t->setGeometry(r);
    return t;
}

QComboBox* comboBox(WorkArea* area, const QString& name, const QString& accessible,
                    const QString& text, QRect r) {
    auto* c = named(new QComboBox(area), name, accessible);
    // Editable so the given text shows even though the list lacks it; NoInsert keeps typed text
    // out of the list.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setEditText(text);
    c->setGeometry(r);
    return c;
}

} // namespace gw
