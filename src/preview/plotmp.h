#pragma once
// The preview of a Polish map file: the file read whole, cut into its point, line and area
// sections, thinned to a few thousand sections, each drawn in the colour of its kind and Garmin
// type (garminColour, shared with the shapefile preview): a point as a cross, every Data line of
// a line its own thin line, the rings of an area filled together by the even-odd rule and
// outlined; stretched on each axis to fill the preview box, or drawn in a given view. A shape
// smaller than a pixel still marks its pixel.

#include "common/bigbuffer.h"
#include "common/canvas.h"
#include "common/colour.h"
#include "common/host.h"
#include "common/rounding.h" // roundHalfEven
#include "polish/polish.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// loadText with the program's services around it: clears STOP, and (for a file that exists)
// shows the busy pointer while reading and yields once. The whole file as bytes, or an empty
// text for an empty path or a missing file; a failure is shown as a message and what was read
// before it is returned (and *ok, when given, becomes false).
WholeText loadText(Host& host, const std::filesystem::path& path, bool* ok = nullptr);

// Where a Polish preview put the map: the bounds measured and the drawing area, so the
// pointer's longitude and latitude and the view zooming starts from can be found.
struct PolishFit;

// plotPolishFile: draws the Polish map file into the canvas. Reports only through the host. False
// when the file could not be read.
bool plotPolishFile(Host& host, Canvas& canvas, const std::filesystem::path& path,
                    PolishFit* fit = nullptr);

// The same on a text already read; `name` names the file in messages. Without `view` the map
// is stretched to the box; with it, drawn in that view. `fit`, when given, gets where the map
// was put.
void plotText(Host& host, Canvas& canvas, std::string_view text, const std::string& name,
              const MapView* view = nullptr, PolishFit* fit = nullptr);

inline constexpr std::string_view kNoSectionsMessage =
    "This file does not contain roads, rivers or areas.";

// ---- The pieces of the preview ----

// The drawing works in twips, 15 to a pixel, from the outer size of the box.
inline constexpr int kTwipsPerPixel = 15;

// Drawing area in twips: a 2 % margin at the left and at the bottom, 96 % of the width and
// height, each rounded halves to even.
struct PlotView {
    long left = 0;
    long width = 0;
    long bottom = 0;
    long height = 0;
};
PlotView plotView(long outerWidthTwips, long outerHeightTwips);

// Stride through the sections: n / per rounded halves to even, at least 1.
int plotStep(std::size_t n, double per);

// First colour and step, from the whole text of section 1 (any letter case).
struct PlotStart {
    Colour colour = 0;
    int step = 1;
};
PlotStart firstColour(std::string_view section1, std::size_t n);

// Bounds of the points measured, single precision as the drawing keeps them.
struct PlotBounds {
    float minlat = 300;
    float minlon = 300;
    float maxlat = -180;
    float maxlon = -180;
    void add(double lat, double lon);
};

// A point's position in twips. A span of zero on an axis puts the points in the middle of it.
struct TwipPoint {
    long x = 0;
    long y = 0;
};
TwipPoint plotPoint(double lat, double lon, const PlotBounds& b, const PlotView& v);

// The pixel that holds a twip coordinate: floor(twips / 15).
int twipsToPixel(long twips);

struct PolishFit {
    bool measured = false; // sections were found and their bounds measured
    PlotBounds bounds;
    PlotView view;
    // Longitude and latitude under a pixel position of the stretched view (the inverse of
    // plotPoint, in fractions of a pixel); false when nothing was measured.
    bool readout(double px, double py, double& lon, double& lat) const;
    // The view zooming and panning start from: the stretched view itself, its own scale on
    // each axis, so the first zoom keeps the map's proportions. A map with no extent on an axis
    // (drawn centred there) starts from the true-shape view that fits it in w x h pixels.
    MapView zoomStartView(int w, int h) const;
};

// A Polish map as a view shows it: the text read, the name it was read under and where its
// fitted preview put it. Never changed once made; a view and every redraw under way share it,
// so opening another map while a redraw runs leaves the redraw's text in place.
struct PolishSnapshot {
    WholeText text;
    std::string name;
    PolishFit fit;
};
using PolishSnapshotPtr = std::shared_ptr<const PolishSnapshot>;
inline PolishSnapshotPtr makePolishSnapshot(WholeText text, std::string name, PolishFit fit) {
    return std::make_shared<const PolishSnapshot>(
        PolishSnapshot{std::move(text), std::move(name), fit});
}

} // namespace gw
