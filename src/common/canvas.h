#pragma once
// Drawing surface of the previews: exactly the operations they need, in pixels,
// origin at the top left.

#include "common/colour.h"

#include <vector>

namespace gw {

struct Pixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual int width() const = 0;  // pixels
    virtual int height() const = 0; // pixels

    virtual void clear() = 0; // everything white
    virtual void setPixel(int x, int y, Colour c) = 0;
    virtual void moveTo(int x, int y) = 0;
    // A one-pixel line from the current position to (x, y), which becomes the current position.
    virtual void lineTo(int x, int y, Colour c) = 0;
    // Fill a polygon with the even-odd (alternate) rule; no outline.
    virtual void fillPolygon(const std::vector<Pixel>& corners, Colour c) = 0;
};

} // namespace gw
