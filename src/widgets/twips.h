#pragma once
// Places and sizes of the main window's controls are given in twips; 15 twips make one pixel.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

namespace gw {

constexpr double kWindowTwipsPerPixel = 15.0;

inline int px(int twips) {
    return qRound(twips / kWindowTwipsPerPixel);
}

// A rectangle given as left, top, width, height in twips; the edges are rounded, so that
// neighbouring controls stay neighbours.
inline QRect twipsRect(int left, int top, int width, int height) {
    const int l = px(left);
    const int t = px(top);
    return QRect(l, t, px(left + width) - l, px(top + height) - t);
}

inline QPoint twipsPoint(int x, int y) {
    return QPoint(px(x), px(y));
}

// The installed stand-ins of the fonts the window was drawn with.
inline QFont windowFont(const QString& family, double points, bool bold = false) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
inline QFont arial(double points, bool bold = false) {
    return windowFont(QStringLiteral("Liberation Sans"), points, bold);
}
inline QFont arialNarrow(double points, bool bold = false) {
    return windowFont(QStringLiteral("Liberation Sans Narrow"), points, bold);
}
inline QFont sansSerif(double points, bool bold = false) {
    return windowFont(QStringLiteral("Liberation Sans"), points, bold);
}

} // namespace gw
