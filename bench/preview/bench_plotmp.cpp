// Previews a Polish map file the way the window's Open does (read whole, cut, thin, measure,
// draw into a 400 x 300 pixel image) with a host that does nothing, and prints the time taken.
//
//     bench_plotmp file.mp

#include "preview/plotmp.h"
#include "quiethost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The preview's status and messages on standard output.
class PrintingHost : public QuietHost {
public:
    void status(const std::string& text) override { std::printf("status: %s\n", text.c_str()); }
    void message(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
};

// A plain pixel image with one-pixel lines.
class ImageCanvas : public gw::Canvas {
public:
    ImageCanvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    void clear() override { std::fill(px_.begin(), px_.end(), gw::rgb(255, 255, 255)); }
    void setPixel(int x, int y, gw::Colour c) override {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            px_[static_cast<std::size_t>(y) * w_ + x] = c;
    }
    void moveTo(int x, int y) override {
        ++moves;
        cx_ = x;
        cy_ = y;
    }
    void lineTo(int x, int y, gw::Colour c) override {
        int dx = std::abs(x - cx_), dy = -std::abs(y - cy_);
        int sx = cx_ < x ? 1 : -1, sy = cy_ < y ? 1 : -1, err = dx + dy;
        for (;;) {
            setPixel(cx_, cy_, c);
            if (cx_ == x && cy_ == y)
                break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx_ += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy_ += sy;
            }
        }
        ++lines;
    }
    void fillPolygon(const std::vector<gw::Pixel>&, gw::Colour) override {}
    long inked() const {
        return static_cast<long>(
            std::count_if(px_.begin(), px_.end(), [](gw::Colour c) { return c != 0xFFFFFF; }));
    }
    long moves = 0;
    long lines = 0;

private:
    int w_, h_;
    std::vector<gw::Colour> px_;
    int cx_ = 0, cy_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s file.mp\n", argv[0]);
        return 2;
    }
    PrintingHost host;
    ImageCanvas canvas(400, 300);
    auto t0 = std::chrono::steady_clock::now();
    gw::plotPolishFile(host, canvas, argv[1]);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("preview: %.1f ms, %ld sections drawn, %ld lines, %ld pixels inked\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(), canvas.moves,
                canvas.lines, canvas.inked());
    return 0;
}
