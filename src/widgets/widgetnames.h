#pragma once
// Names of the controls: the object name is the control's name in the window's tables, so tests
// and screenshots find it; the accessible name is its caption (or the caption of the label
// beside it) for people who use a screen reader; the accessible description is the object name.

#include <QString>

namespace gw {

template <typename W> W* named(W* w, const QString& name, const QString& accessible) {
    w->setObjectName(name);
    w->setAccessibleName(accessible.isEmpty() ? name : accessible);
    w->setAccessibleDescription(name);
    return w;
}

} // namespace gw
