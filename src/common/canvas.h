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

// A canvas that draws nothing, for work without a preview (the command line, tests).
class NullCanvas final : public Canvas {
public:
    int width() const override { return 100; }
    int height() const override { return 100; }
    void clear() override {}
    void setPixel(int, int, Colour) override {}
    void moveTo(int, int) override {}
    void lineTo(int, int, Colour) override {}
    void fillPolygon(const std::vector<Pixel>&, Colour) override {}
};

} // namespace gw
