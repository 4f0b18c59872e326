/*
 * Implements Canvas over a row-major buffer of w*h colours that starts white, and appends a Call
 * to the public calls list for each drawing method while recording is on. Every drawing method
 * paints through put, which drops any pixel outside the canvas, so lines and polygons may run off
 * the edges. lineTo starts from the position left by moveTo or by the previous lineTo. Tests then
 * read the result with at, countNot and marks, or pick calls out with callsOf.
 */
#pragma once
// A canvas for tests: paints into a plain pixel buffer (white at start) and records every call,
// so both the calls the previews make and the pixels they produce can be asserted.

#include "common/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gw::test {

inline constexpr Colour kWhite = rgb(255, 255, 255);

class TestCanvas : public Canvas {
public:
    enum class Op { Clear, SetPixel, MoveTo, LineTo, Fill };
    struct Call {
        Op op = Op::Clear;
        int x = 0;
        int y = 0;
        Colour colour = 0;
        std::vector<Pixel> corners; // Fill only
    };
    static Call call(Op op, int x = 0, int y = 0, Colour c = 0) {
        Call k;
        k.op = op;
        k.x = x;
        k.y = y;
        k.colour = c;
        return k;
    }

    // With record false, note drops every call, so calls stays empty while the pixels still
    // change; w is widened to size_t before the multiplication, so w*h is computed in size_t.
    TestCanvas(int w, int h, bool record = true)
        : w_(w), h_(h), record_(record), pixels_(static_cast<std::size_t>(w) * h, kWhite) {}

    int width() const override { return w_; }
    int height() const override { return h_; }

    void clear() override {
        std::fill(pixels_.begin(), pixels_.end(), kWhite);
        note(call(Op::Clear));
    }
    void setPixel(int x, int y, Colour c) override {
        put(x, y, c);
        note(call(Op::SetPixel, x, y, c));
    }
    void moveTo(int x, int y) override {
        cur_ = {x, y};
        note(call(Op::MoveTo, x, y));
    }
    // Bresenham from the current position to (x, y), both ends painted.
    void lineTo(int x, int y, Colour c) override {
        int x0 = cur_.x;
        int y0 = cur_.y;
        const int dx = std::abs(x - x0);
        // dy is kept negative so that err = dx + dy balances the two kinds of step; from (0,0) to
        // (3,1) this gives dx 3, dy -1, err 2 and paints (0,0), (1,0), (2,1), (3,1).
        const int dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1;
        const int sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            put(x0, y0, c);
            if (x0 == x && y0 == y)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
        // The end point becomes the current position, so consecutive lineTo calls draw a connected
        // polyline.
        cur_ = {x, y};
        note(call(Op::LineTo, x, y, c));
    }
    // Even-odd fill sampled at pixel centres.
    void fillPolygon(const std::vector<Pixel>& corners, Colour c) override {
        const std::size_t n = corners.size();
        // Fewer than three corners paint nothing, yet the call is still recorded as a Fill.
        for (int y = 0; y < h_ && n >= 3; ++y) {
            const double cy = y + 0.5;
            std::vector<double> xs;
            for (std::size_t i = 0; i < n; ++i) {
                const Pixel a = corners[i];
                const Pixel b = corners[(i + 1) % n];
                // The half-open test counts a corner lying on the scanline for only one of its two
                // edges and skips horizontal edges, so the division never has b.y equal to a.y.
                if ((a.y <= cy) != (b.y <= cy))
                    xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y));
            }
            // Sorted crossings pair up into inside spans, and a pixel is painted when its centre
            // lies in [xs[k], xs[k+1]); for the square (0,0),(2,0),(2,2),(0,2), row 0 (cy 0.5)
            // crosses at 0 and 2 and paints x 0 and 1.
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int x = 0; x < w_; ++x)
                    if (x + 0.5 >= xs[k] && x + 0.5 < xs[k + 1])
                        put(x, y, c);
        }
        Call k = call(Op::Fill, 0, 0, c);
        k.corners = corners;
        note(std::move(k));
    }

    // Reads outside the canvas return white, the colour that put leaves untouched.
    Colour at(int x, int y) const {
        return inside(x, y) ? pixels_[static_cast<std::size_t>(y) * w_ + x] : kWhite;
    }
    // countNot(kWhite) gives the number of painted pixels, though a pixel painted white counts as
    // unpainted.
    long countNot(Colour c) const {
        return static_cast<long>(
            std::count_if(pixels_.begin(), pixels_.end(), [c](Colour p) { return p != c; }));
    }
    // Marks on the canvas: groups of non-white pixels that touch (also at a corner).
    long marks() const {
        // Iterative flood fill with an explicit stack: each unseen non-white pixel starts a new
        // mark, and 8-neighbour adjacency makes a diagonal run of pixels a single mark.
        std::vector<char> seen(pixels_.size(), 0);
        std::vector<std::size_t> todo;
        long n = 0;
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            if (seen[i] || pixels_[i] == kWhite)
                continue;
            ++n;
            seen[i] = 1;
            todo.push_back(i);
            while (!todo.empty()) {
                const std::size_t k = todo.back();
                todo.pop_back();
                // Turns the index back into coordinates; with w_ = 4, k = 9 gives x 1, y 2.
                const int x = static_cast<int>(k % static_cast<std::size_t>(w_));
                const int y = static_cast<int>(k / static_cast<std::size_t>(w_));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!inside(x + dx, y + dy))
                            continue;
                        const std::size_t j = static_cast<std::size_t>(y + dy) * w_ + (x + dx);
                        if (!seen[j] && pixels_[j] != kWhite) {
                            seen[j] = 1;
                            todo.push_back(j);
                        }
                    }
            }
        }
        return n;
    }
    // Copies of the matching calls, in the order they were recorded.
    std::vector<Call> callsOf(Op op) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }

    // Every recorded call in order, public so a test can read or clear it between steps.
    std::vector<Call> calls;

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    void put(int x, int y, Colour c) {
        if (inside(x, y))
            pixels_[static_cast<std::size_t>(y) * w_ + x] = c;
    }
    void note(Call c) {
        if (record_)
            calls.push_back(std::move(c));
    }

    int w_;
    int h_;
    bool record_;
    std::vector<Colour> pixels_;
    Pixel cur_;
};

} // namespace gw::test
