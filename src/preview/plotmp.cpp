#include "preview/plotmp.h"

#include "common/error.h"
#include "common/garmincolours.h"
#include "common/textfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace gw {

namespace {

// Drawn sections: of the order of 4000, or of 1500 when the first section names woodland or
// custom features.
constexpr double kSectionsDrawn = 4000;
constexpr double kSectionsDrawnDense = 1500;

// Progress is shown on every 20th drawn section.
constexpr std::size_t kProgressEvery = 20;

// Longest pair text quoted in a message.
constexpr std::size_t kQuoteLimit = 40;

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `text`, in lower case, contains `word` (lower-case ASCII).
bool containsLower(std::string_view text, std::string_view word) {
    if (word.empty())
        return true;
    if (text.size() < word.size())
        return false;
    const std::size_t last = text.size() - word.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (lowerAscii(text[i]) != word[0])
            continue;
        std::size_t j = 1;
        while (j < word.size() && lowerAscii(text[i + j]) == word[j])
            ++j;
        if (j == word.size())
            return true;
    }
    return false;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text.substr(0, kQuoteLimit))
        out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    if (text.size() > kQuoteLimit)
        out += "...";
    out += "\"";
    return out;
}

// The rings of one area as one corner list for an even-odd fill: every ring closed, and after
// each further ring a return to the first corner, so the joins run there and back and cancel.
// False when no ring has three corners.
bool fillCorners(const std::vector<std::vector<Pixel>>& rings, std::vector<Pixel>& corners) {
    corners.clear();
    for (const auto& ring : rings) {
        if (ring.size() < 3)
            continue;
        const bool first = corners.empty();
        corners.insert(corners.end(), ring.begin(), ring.end());
        if (ring.back() != ring.front())
            corners.push_back(ring.front());
        if (!first)
            corners.push_back(corners.front());
    }
    return !corners.empty();
}

// What a section (the text just after its "[PO") is, and the drawing of each kind.
std::optional<GarminKind> sectionKind(std::string_view section) {
    if (section.substr(0, 6) == "LYGON]")
        return GarminKind::Area;
    if (section.substr(0, 7) == "LYLINE]")
        return GarminKind::Line;
    if (section.substr(0, 2) == "I]")
        return GarminKind::Point;
    return std::nullopt;
}

// The Garmin type of a section's first "Type=" line (any letter case) before its first
// "DataN=" line; -1 without one.
long sectionType(std::string_view section) {
    long type = -1;
    forEachLine(linesBeforeData(section), [&](const PolishLine& line) {
        if (type < 0 && line.text.size() > 5 && containsLower(line.text.substr(0, 5), "type="))
            type = garminTypeValue(line.text.substr(5));
    });
    return type;
}

void drawCross(Canvas& canvas, Pixel c, Colour colour) {
    canvas.setPixel(c.x - 1, c.y, colour);
    canvas.setPixel(c.x, c.y, colour);
    canvas.setPixel(c.x + 1, c.y, colour);
    canvas.setPixel(c.x, c.y - 1, colour);
    canvas.setPixel(c.x, c.y + 1, colour);
}

void drawSections(Host& host, Canvas& canvas, const PlotView& view, std::string_view text,
                  const std::string& name, const MapView* mapView, PolishFit* fit) {
    canvas.clear();

    // Every point, line and area section on its own, up to its "[END]".
    const PolishSections s(text, SectionCut::AtTag, SectionReach::OwnLines);
    const std::size_t n = s.count();
    bool anyLineOrArea = false;
    for (std::size_t i = 1; i <= n && !anyLineOrArea; ++i) {
        const auto kind = sectionKind(s.section(i));
        anyLineOrArea = kind && *kind != GarminKind::Point;
    }
    if (!anyLineOrArea) {
        host.message(std::string(kNoSectionsMessage));
        return;
    }
    host.showBusy();
    host.showProgressBar(true);

    const auto step = static_cast<std::size_t>(firstColour(s.section(1), n).step);

    // Bounds pass. Unreadable points are reported here, the first one as a message, the rest
    // counted; the drawing pass skips them quietly.
    PlotBounds bounds;
    std::size_t unreadable = 0;
    for (std::size_t i = 1; i <= n; i += step) {
        if (!sectionKind(s.section(i)))
            continue;
        for (const PointList& shape : sectionShapes(
                 s.section(i), UnclosedGroup::ToNextGroup, [&](std::string_view pair, GroupFault) {
                     if (unreadable++ == 0)
                         host.message(fileMessage(name, "section " + std::to_string(i) + ": " +
                                                            quoted(pair) +
                                                            " is not a latitude and a longitude"));
                 }))
            for (const LatLon& p : shape)
                bounds.add(p.lat, p.lon);
    }
    host.reportProgress(10);
    if (fit) {
        fit->measured = bounds.minlat <= bounds.maxlat && bounds.minlon <= bounds.maxlon;
        fit->bounds = bounds;
        fit->view = view;
    }

    // Drawing pass, each section in the colour of its kind and Garmin type: a point as a cross,
    // every Data line of a line its own line, the rings of an area filled together by the
    // even-odd rule and outlined; a shape smaller than a pixel still marks its pixel. STOP is
    // honoured after each section.
    std::size_t drawn = 0;
    std::vector<Pixel> corners;
    for (std::size_t i = 1; i <= n; i += step) {
        if (++drawn % kProgressEvery == 0)
            host.reportProgress(20 + static_cast<double>(i) / static_cast<double>(n) * 80);
        const std::string_view section = s.section(i);
        const auto kind = sectionKind(section);
        if (!kind)
            continue;
        const bool areas = *kind == GarminKind::Area;
        const Colour colour = garminColour(*kind, sectionType(section));
        const auto shapes =
            sectionShapes(section, UnclosedGroup::ToNextGroup, [](std::string_view, GroupFault) {});
        std::vector<std::vector<Pixel>> pixels;
        for (const PointList& shape : shapes) {
            std::vector<Pixel>& line = pixels.emplace_back();
            for (const LatLon& p : shape) {
                if (mapView) {
                    line.push_back(mapView->toPixel(p.lon, p.lat));
                    continue;
                }
                const TwipPoint t = plotPoint(p.lat, p.lon, bounds, view);
                line.push_back({twipsToPixel(t.x), twipsToPixel(t.y)});
            }
        }
        if (*kind == GarminKind::Point) {
            for (const auto& line : pixels)
                if (!line.empty())
                    drawCross(canvas, line[0], colour);
        } else {
            if (areas && fillCorners(pixels, corners))
                canvas.fillPolygon(corners, colour);
            for (const auto& line : pixels) {
                if (line.empty())
                    continue;
                canvas.moveTo(line[0].x, line[0].y);
                for (std::size_t k = 1; k < line.size(); ++k)
                    canvas.lineTo(line[k].x, line[k].y, colour);
                if (areas && line.size() > 2 && line.back() != line.front())
                    canvas.lineTo(line[0].x, line[0].y, colour);
                if (onePixel(line))
                    canvas.setPixel(line[0].x, line[0].y, colour);
            }
        }
        host.yield();
        if (host.stopRequested())
            break;
    }

    host.showProgressBar(false);
    host.hideBusy();
    if (unreadable > 1)
        host.status(fileMessage(name, std::to_string(unreadable - 1) +
                                          " more points could not be read and were left out"));
}

// The drawing, with a clear message in place of a crash when memory runs out.
void drawGuarded(Host& host, Canvas& canvas, const PlotView& view, std::string_view text,
                 const std::string& name, const MapView* mapView, PolishFit* fit) {
    if (fit)
        *fit = PolishFit{};
    try {
        drawSections(host, canvas, view, text, name, mapView, fit);
    } catch (const std::bad_alloc&) {
        host.showProgressBar(false);
        host.hideBusy();
        host.message(fileMessage(name, "not enough memory to preview the file"));
    }
}

PlotView viewOf(const Canvas& canvas) {
    return plotView(static_cast<long>(canvas.width()) * kTwipsPerPixel,
                    static_cast<long>(canvas.height()) * kTwipsPerPixel);
}

} // namespace

WholeText loadText(Host& host, const std::filesystem::path& path, bool* ok) {
    if (ok)
        *ok = true;
    host.clearStop();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {};
    host.showBusy();
    WholeText text;
    try {
        text = WholeText::read(path, &text);
    } catch (const Error& e) {
        host.message(e.what());
        if (ok)
            *ok = false;
    }
    host.yield();
    host.hideBusy();
    return text;
}

bool plotPolishFile(Host& host, Canvas& canvas, const std::filesystem::path& path, PolishFit* fit) {
    const PlotView view = viewOf(canvas);
    bool ok = true;
    const WholeText text = loadText(host, path, &ok);
    drawGuarded(host, canvas, view, text.view(), path.string(), nullptr, fit);
    return ok;
}

void plotText(Host& host, Canvas& canvas, std::string_view text, const std::string& name,
              const MapView* view, PolishFit* fit) {
    drawGuarded(host, canvas, viewOf(canvas), text, name, view, fit);
}

bool PolishFit::readout(double px, double py, double& lon, double& lat) const {
    if (!measured || view.width == 0 || view.height == 0)
        return false;
    const double lonspan = static_cast<double>(bounds.maxlon) - bounds.minlon;
    const double latspan = static_cast<double>(bounds.maxlat) - bounds.minlat;
    const double x = px * kTwipsPerPixel;
    const double y = py * kTwipsPerPixel;
    lon = bounds.minlon +
          lonspan * (x - static_cast<double>(view.left)) / static_cast<double>(view.width);
    lat = bounds.minlat +
          latspan * (static_cast<double>(view.bottom) - y) / static_cast<double>(view.height);
    return std::isfinite(lon) && std::isfinite(lat);
}

MapView PolishFit::zoomStartView(int w, int h) const {
    const double lonspan = static_cast<double>(bounds.maxlon) - bounds.minlon;
    const double latspan = static_cast<double>(bounds.maxlat) - bounds.minlat;
    const double xper = static_cast<double>(view.width) / kTwipsPerPixel / lonspan;
    const double yper = static_cast<double>(view.height) / kTwipsPerPixel / latspan;
    if (!measured || !(xper > 0) || !(yper > 0) || !std::isfinite(xper) || !std::isfinite(yper))
        return fitMapView(bounds.minlon, bounds.minlat, bounds.maxlon, bounds.maxlat, w, h, 0.02);
    MapView v;
    v.scale = yper;
    v.coslat = xper / yper;
    v.west = bounds.minlon - static_cast<double>(view.left) / kTwipsPerPixel / xper;
    v.north = bounds.minlat + static_cast<double>(view.bottom) / kTwipsPerPixel / yper;
    return v;
}

PlotView plotView(long w, long h) {
    PlotView v;
    v.left = roundHalfEven(static_cast<double>(w) * 0.02);
    v.width = roundHalfEven(static_cast<double>(w) * 0.96);
    v.bottom = roundHalfEven(static_cast<double>(h) - static_cast<double>(h) * 0.02);
    v.height = roundHalfEven(static_cast<double>(h) * 0.96);
    return v;
}

int plotStep(std::size_t n, double per) {
    long step = roundHalfEven(static_cast<double>(n) / per);
    return static_cast<int>(std::clamp<long>(step, 1, std::numeric_limits<int>::max()));
}

PlotStart firstColour(std::string_view section1, std::size_t n) {
    PlotStart p{rgb(239, 215, 144), plotStep(n, kSectionsDrawn)};
    if (containsLower(section1, "water"))
        p.colour = rgb(0, 0, 255);
    if (containsLower(section1, "road"))
        p.colour = rgb(128, 0, 0);
    if (containsLower(section1, "building"))
        p.colour = rgb(139, 115, 44);
    if (containsLower(section1, "wood")) {
        p.colour = rgb(0, 141, 73);
        p.step = plotStep(n, kSectionsDrawnDense);
    }
    if (containsLower(section1, "custom")) {
        p.colour = rgb(128, 128, 128);
        p.step = plotStep(n, kSectionsDrawnDense);
    }
    return p;
}

void PlotBounds::add(double lat, double lon) {
    if (lat < minlat)
        minlat = static_cast<float>(lat);
    if (lon < minlon)
        minlon = static_cast<float>(lon);
    if (lat > maxlat)
        maxlat = static_cast<float>(lat);
    if (lon > maxlon)
        maxlon = static_cast<float>(lon);
}

TwipPoint plotPoint(double lat, double lon, const PlotBounds& b, const PlotView& v) {
    const double lonspan = static_cast<double>(b.maxlon) - b.minlon;
    const double latspan = static_cast<double>(b.maxlat) - b.minlat;
    // A zero span (every point on one meridian or one parallel) centres the points on that axis.
    const auto left = static_cast<double>(v.left);
    const auto width = static_cast<double>(v.width);
    const auto bottom = static_cast<double>(v.bottom);
    const auto height = static_cast<double>(v.height);
    const double x = lonspan != 0 ? left + width * (lon - b.minlon) / lonspan : left + width / 2;
    const double y =
        latspan != 0 ? bottom - height * (lat - b.minlat) / latspan : bottom - height / 2;
    return {roundHalfEven(x), roundHalfEven(y)};
}

int twipsToPixel(long twips) {
    constexpr long limit = 1L << 24;
    twips = std::clamp(twips, -limit * kTwipsPerPixel, limit * kTwipsPerPixel);
    long q = twips / kTwipsPerPixel;
    if (twips % kTwipsPerPixel != 0 && twips < 0)
        --q;
    return static_cast<int>(q);
}

} // namespace gw
