#include "preview/plotmp.h"

#include "common/error.h"
#include "common/textfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace gw {

namespace {

constexpr std::string_view kPolylineKey = "POLYLINE]";
constexpr std::string_view kPolygonKey = "POLYGON]";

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

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number with optional blanks around it: sign, digits, point, digits, exponent.
bool readDecimal(std::string_view t, double& out) {
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    // Digits must follow (after a "-" and an optional point): no "inf", "nan" or hexadecimal.
    std::size_t p = (!t.empty() && t.front() == '-') ? 1 : 0;
    if (p < t.size() && t[p] == '.')
        ++p;
    if (p >= t.size() || !isDigit(t[p]))
        return false;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size())
        return false;
    // The bounds are single precision: a value beyond its range cannot be measured.
    if (!(std::abs(v) <= std::numeric_limits<float>::max()))
        return false;
    out = v;
    return true;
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

void drawSections(Host& host, Canvas& canvas, const PlotView& view, std::string_view text,
                  const std::string& name) {
    canvas.clear();

    const Sections s = cutSections(text);
    const std::size_t n = s.count();
    if (n == 0) {
        host.message(std::string(kNoSectionsMessage));
        return;
    }
    host.busyon();
    host.barvis(true);

    const PlotStart start = firstColour(sectionText(text, s, 1), n);
    const auto step = static_cast<std::size_t>(start.step);

    // Bounds pass. The last section is never taken. Unreadable points are reported here, the
    // first one as a message, the rest counted; the drawing pass skips them quietly.
    PlotBounds bounds;
    std::size_t unreadable = 0;
    for (std::size_t i = 1; i < n; i += step) {
        const SectionParts parts = splitSection(sectionText(text, s, i));
        forEachPair(
            parts.body, [&](double lat, double lon) { bounds.add(lat, lon); },
            [&](std::string_view pair) {
                if (unreadable++ == 0)
                    host.message(fileMessage(name, "section " + std::to_string(i) + ": " +
                                                       quoted(pair) +
                                                       " is not a latitude and a longitude"));
            });
    }
    host.progr(10);

    // Drawing pass: every section one connected line; STOP is honoured after each section.
    Colour colour = start.colour;
    std::size_t drawn = 0;
    for (std::size_t i = 1; i < n; i += step) {
        if (++drawn % kProgressEvery == 0)
            host.progr(20 + static_cast<double>(i) / static_cast<double>(n) * 80);
        const SectionParts parts = splitSection(sectionText(text, s, i));
        colour = sectionColour(parts.header, colour);
        bool first = true;
        forEachPair(
            parts.body,
            [&](double lat, double lon) {
                TwipPoint t = plotPoint(lat, lon, bounds, view);
                int x = twipsToPixel(t.x);
                int y = twipsToPixel(t.y);
                if (first)
                    canvas.moveTo(x, y);
                else
                    canvas.lineTo(x, y, colour);
                first = false;
            },
            [](std::string_view) {});
        host.yield();
        if (host.stopflag())
            break;
    }

    host.barvis(false);
    host.busyoff();
    if (unreadable > 1)
        host.status(fileMessage(name, std::to_string(unreadable - 1) +
                                          " more points could not be read and were left out"));
}

// The drawing, with a clear message in place of a crash when memory runs out.
void drawGuarded(Host& host, Canvas& canvas, const PlotView& view, std::string_view text,
                 const std::string& name) {
    try {
        drawSections(host, canvas, view, text, name);
    } catch (const std::bad_alloc&) {
        host.barvis(false);
        host.busyoff();
        host.message(fileMessage(name, "not enough memory to preview the file"));
    }
}

PlotView viewOf(const Canvas& canvas) {
    return plotView(static_cast<long>(canvas.width()) * kTwipsPerPixel,
                    static_cast<long>(canvas.height()) * kTwipsPerPixel);
}

} // namespace

WholeText loadtext(Host& host, const std::filesystem::path& path) {
    host.clearStop();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {};
    host.busyon();
    WholeText text;
    try {
        text = WholeText::read(path, &text);
    } catch (const Error& e) {
        host.message(e.what());
    }
    host.yield();
    host.busyoff();
    return text;
}

void plotmp(Host& host, Canvas& canvas, const std::filesystem::path& path) {
    const PlotView view = viewOf(canvas);
    const WholeText text = loadtext(host, path);
    drawGuarded(host, canvas, view, text.view(), path.string());
}

void plotText(Host& host, Canvas& canvas, std::string_view text, const std::string& name) {
    drawGuarded(host, canvas, viewOf(canvas), text, name);
}

PlotView plotView(long w, long h) {
    PlotView v;
    v.left = roundHalfEven(static_cast<double>(w) * 0.02);
    v.width = roundHalfEven(static_cast<double>(w) * 0.96);
    v.bottom = roundHalfEven(static_cast<double>(h) - static_cast<double>(h) * 0.02);
    v.height = roundHalfEven(static_cast<double>(h) * 0.96);
    return v;
}

Sections cutSections(std::string_view text) {
    // Both keys end in "]", which a Polish file holds about twice per section: look for "]"
    // with memchr and compare what comes before it. Polygon keys are gathered only until the
    // first polyline key turns up. The lists are sized for the most keys the text can hold;
    // only the part written takes memory.
    OffsetList lines(text.size() / kPolylineKey.size() + 1);
    OffsetList gons(text.size() / kPolygonKey.size() + 1);
    const char* const base = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        const void* hit = std::memchr(base + pos, ']', size - pos);
        if (!hit)
            break;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - base) + 1;
        const std::string_view before(base, end);
        if (before.ends_with(kPolylineKey)) {
            lines.push(end - kPolylineKey.size());
            if (!gons.empty())
                gons = OffsetList();
        } else if (lines.empty() && before.ends_with(kPolygonKey)) {
            gons.push(end - kPolygonKey.size());
        }
        pos = end;
    }
    Sections s;
    if (!lines.empty()) {
        s.key = kPolylineKey;
        s.at = std::move(lines);
    } else if (!gons.empty()) {
        s.key = kPolygonKey;
        s.at = std::move(gons);
    }
    return s;
}

std::string_view sectionText(std::string_view text, const Sections& s, std::size_t k) {
    if (k < 1 || k > s.count())
        return {};
    std::size_t from = s.at[k - 1] + s.key.size();
    std::size_t to = k < s.count() ? s.at[k] : text.size();
    return text.substr(from, to - from);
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

Colour sectionColour(std::string_view header, Colour previous) {
    Colour c = previous;
    if (containsLower(header, "water"))
        c = rgb(0, 0, 255);
    if (containsLower(header, "road"))
        c = rgb(255, 0, 0);
    if (containsLower(header, "building"))
        c = rgb(139, 115, 44);
    if (containsLower(header, "wood"))
        c = rgb(0, 141, 73);
    if (containsLower(header, "custom"))
        c = rgb(128, 128, 128);
    return c;
}

SectionParts splitSection(std::string_view section) {
    std::size_t d = section.find("Data");
    if (d == std::string_view::npos)
        return {{}, section};
    return {section.substr(0, d + 1), section.substr(d)};
}

bool readPair(std::string_view piece, double& lat, double& lon) {
    std::string_view pair = piece.substr(0, piece.find(')'));
    std::size_t comma = pair.find(',');
    if (comma == std::string_view::npos)
        return false;
    std::string_view second = pair.substr(comma + 1);
    second = second.substr(0, second.find(','));
    double a = 0;
    double b = 0;
    if (!readDecimal(pair.substr(0, comma), a) || !readDecimal(second, b))
        return false;
    lat = a;
    lon = b;
    return true;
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
