#include "output/kml.h"

#include "common/appstate.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "common/savetext.h"
#include "common/textfile.h"
#include "polish/polish.h"
#include "polish/sectionstream.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace gw {

namespace fs = std::filesystem;

namespace {

std::string q(std::string_view text) {
    std::string out = AppState::quote;
    out += text;
    out += AppState::quote;
    return out;
}

// Text for the document: "&", "<", ">" and the quotes as entities.
std::string xmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A group's text for a message: at most 40 characters, line ends as blanks.
std::string shown(std::string_view text) {
    constexpr std::size_t limit = 40;
    std::string out;
    for (char c : text.substr(0, limit))
        out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    if (text.size() > limit)
        out += "...";
    return out;
}

// The point lists of a feature piece: its own section only, the Data lines of its lowest
// level; a group that cannot be read is left out and the first one described in `error`.
std::vector<PointList> shapesOf(std::string_view piece, std::string& error) {
    const std::string_view section = ownLines(piece);
    return sectionShapes(
        section, UnclosedGroup::Dropped, [&](std::string_view text, GroupFault fault) {
            if (!error.empty())
                return;
            switch (fault) {
            case GroupFault::NoClose:
                error =
                    "the coordinate group \"(" + shown(text) + "\" has no \")\"; it is left out";
                break;
            case GroupFault::NoComma:
                error =
                    "the coordinate group \"(" + shown(text) + ")\" has no \",\"; it is left out";
                break;
            case GroupFault::NotNumbers:
                error = "the coordinate group \"(" + shown(text) +
                        ")\" is not a latitude and a longitude; it is left out";
                break;
            }
        });
}

// The rings of an area: every non-empty point list, closed with its first point when its
// last differs.
std::vector<PointList> ringsOf(std::vector<PointList> shapes) {
    std::vector<PointList> rings;
    for (PointList& s : shapes) {
        if (s.empty())
            continue;
        if (s.back() != s.front())
            s.push_back(s.front());
        rings.push_back(std::move(s));
    }
    return rings;
}

} // namespace

namespace {

// out += generalNumber(v), quickly for a value next to a decimal of at most seven places (as
// a map's coordinates are, and those moved by 0.0000003): when v lies closer to M / 10^7 than
// half a unit of its 15th significant digit, its 15-digit form is M / 10^7, written here from
// the digits of M. Every other value goes the general way.
void appendCoordinate(std::string& out, double v) {
    const double x = v * 1e7;
    if (std::fabs(x) >= 0.5 && std::fabs(x) < 1e14) {
        const double err = std::fma(v, 1e7, -x); // v x 10^7 == x + err exactly
        const double m = std::round(x);
        const double r = (x - m) + err; // x - m is exact: both lie within 0.5 of each other
        auto mag = static_cast<std::uint64_t>(std::fabs(m));
        char d[24];
        int len = 0;
        for (std::uint64_t t = mag; t > 0; t /= 10)
            d[len++] = static_cast<char>('0' + t % 10);
        // Half a unit of the 15th digit of |v| (about M / 10^7), in units of 10^-7: at least
        // 0.5 x 10^(len - 15), ten times less when M is a power of ten and v lies below it.
        bool power = d[len - 1] == '1';
        for (int i = 0; i < len - 1 && power; ++i)
            power = d[i] == '0';
        static constexpr double kHalfUnit[] = {5e-16, 5e-15, 5e-14, 5e-13, 5e-12, 5e-11,
                                               5e-10, 5e-9,  5e-8,  5e-7,  5e-6,  5e-5,
                                               5e-4,  5e-3,  5e-2,  5e-1,  5};
        const double half = kHalfUnit[power ? len - 1 : len];
        if (std::fabs(r) < 0.8 * half) {
            if (m < 0)
                out.push_back('-');
            // d holds the digits last first; the point stands seven digits from the end.
            int low = 0; // trailing zeros left out
            while (low < 7 && d[low] == '0')
                ++low;
            if (len <= 7) {
                out += "0.";
                out.append(static_cast<std::size_t>(7 - len), '0');
                for (int i = len - 1; i >= low; --i)
                    out.push_back(d[i]);
            } else {
                for (int i = len - 1; i >= 7; --i)
                    out.push_back(d[i]);
                if (low < 7) {
                    out.push_back('.');
                    for (int i = 6; i >= low; --i)
                        out.push_back(d[i]);
                }
            }
            return;
        }
    }
    appendGeneralNumber(out, v);
}

// kmlVertices appended to out.
void appendVertices(std::string& out, const PointList& points, bool area) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i)
            out += ' ';
        appendCoordinate(out, area ? points[i].lon + 0.0000003 : points[i].lon);
        out += ',';
        appendCoordinate(out, points[i].lat);
        out += ",0";
    }
}

} // namespace

std::string kmlVertices(const PointList& points, bool area) {
    std::string out;
    appendVertices(out, points, area);
    return out;
}

std::vector<AreaPolygon> areaPolygons(const std::vector<PointList>& rings) {
    const std::size_t n = rings.size();
    // The depth of a ring: how many other rings hold its first point. Even depths are outer
    // boundaries, odd ones holes of the ring one level up that holds them.
    std::vector<std::size_t> depth(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j && insideRing(rings[i].front(), rings[j]))
                ++depth[i];
    std::vector<AreaPolygon> polygons;
    std::vector<std::size_t> polygonOf(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (depth[i] % 2 == 0) {
            polygonOf[i] = polygons.size();
            polygons.push_back({i, {}});
        }
    for (std::size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0)
            continue;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && depth[j] + 1 == depth[i] && insideRing(rings[i].front(), rings[j])) {
                polygons[polygonOf[j]].holes.push_back(i);
                break;
            }
    }
    return polygons;
}

std::string kmlHeader() {
    // The label colour: "ff" and the colour text padded on the left with "0" to six characters;
    // labelColour has eight, so its last six are taken.
    const std::string col = std::string(AppState::labelColour).substr(2);
    std::string s;
    s += "<?xml version=" + q("1.0") + " encoding=" + q("UTF-8") + "?>";
    s += "<kml xmlns=" + q("http://earth.google.com/kml/2.1") + ">";
    s += "<Folder><name>" + xmlText("OS vector map") + "</name><open>0</open>";
    s += "<Style id=" + q("rc") + ">";
    s += " <LabelStyle> <color>ff" + xmlText(col) + "</color>";
    s += " <scale>2</scale> </LabelStyle> </Style>";
    return s;
}

namespace {

// lineGeometry and areaGeometry appended to out.
void appendLineGeometry(std::string& out, std::string_view piece, std::string& error) {
    std::vector<PointList> lines;
    for (PointList& s : shapesOf(piece, error))
        if (!s.empty())
            lines.push_back(std::move(s));
    auto lineString = [&](const PointList& points) {
        out += "<LineString> <tessellate>1</tessellate><altitudeMode>relativeToGround"
               "</altitudeMode> <coordinates>";
        appendVertices(out, points, false);
        out += " </coordinates>  </LineString>";
    };
    if (lines.size() <= 1) {
        lineString(lines.empty() ? PointList{} : lines[0]);
        return;
    }
    out += "<MultiGeometry>";
    for (const PointList& l : lines)
        lineString(l);
    out += "</MultiGeometry>";
}

void appendAreaGeometry(std::string& out, std::string_view piece, std::string& error) {
    const std::vector<PointList> rings = ringsOf(shapesOf(piece, error));
    auto ring = [&](std::size_t i) {
        out += "<LinearRing><coordinates>";
        appendVertices(out, rings[i], true);
        out += "</coordinates></LinearRing>";
    };
    // No <tessellate> on polygons: it means nothing for a polygon on the ground, and Marble
    // does not fill a large tessellated polygon (the mainland of Great Britain) at all.
    auto polygon = [&](const AreaPolygon& p) {
        out += "<Polygon><altitudeMode>clampToGround</altitudeMode><outerBoundaryIs>";
        if (p.outer < rings.size())
            ring(p.outer);
        else
            out += "<LinearRing><coordinates></coordinates></LinearRing>";
        out += "</outerBoundaryIs>";
        for (std::size_t h : p.holes) {
            out += "<innerBoundaryIs>";
            ring(h);
            out += "</innerBoundaryIs>";
        }
        out += "</Polygon>";
    };
    if (rings.size() <= 1) { // one ring is an outer boundary without holes
        polygon(AreaPolygon{0, {}});
        return;
    }
    const std::vector<AreaPolygon> polygons = areaPolygons(rings);
    if (polygons.size() <= 1) {
        polygon(polygons.empty() ? AreaPolygon{rings.size(), {}} : polygons[0]);
        return;
    }
    out += "<MultiGeometry>";
    for (const AreaPolygon& p : polygons)
        polygon(p);
    out += "</MultiGeometry>";
}

// What a feature line holds before and after its geometry.
std::string linePrefix() {
    std::string s = "<Placemark> <name>" + xmlText("road") + "</name><Style><LineStyle> <color>";
    s += xmlText(AppState::labelColour);
    s += "</color><width>3</width> </LineStyle> <PolyStyle> <color>ff00ff00</color>  "
         "<fill>1</fill> <outline>1</outline></PolyStyle> </Style> ";
    return s;
}

// The style is the placemark's own: a shared style (an id and a styleUrl) belongs in a
// Document, and viewers that look for it there (Marble) find none inside this Folder and fill
// the area black.
constexpr const char* kAreaPrefix = "<Placemark><Style><LineStyle><color>B200FFFF</color>"
                                    "<width>2</width></LineStyle><PolyStyle><color>B200FFFF"
                                    "</color></PolyStyle></Style>";
constexpr const char* kFeatureEnd = "</Placemark>";

} // namespace

std::string lineGeometry(std::string_view piece, std::string& error) {
    std::string g;
    appendLineGeometry(g, piece, error);
    return g;
}

std::string areaGeometry(std::string_view piece, std::string& error) {
    std::string g;
    appendAreaGeometry(g, piece, error);
    return g;
}

long kmlFeatureCount(long n) {
    long count = roundHalfEven(static_cast<double>(n) * 0.6);
    return count;
}

namespace {

// The document of `pieces` feature pieces, handed out in order by next(piece).
template <class Next>
KmlResult writeKml(bool lineMode, long pieces, Next&& next, const fs::path& kmlPath, Host& host) {
    KmlResult r;
    r.lineMode = lineMode;
    r.pieces = pieces;

    auto finish = [&] {
        host.activity("", true);
        host.hideBusy();
    };
    std::string firstError;
    auto report = [&](const std::string& what) {
        r.failed = true;
        if (firstError.empty()) {
            firstError = what;
            host.message(what);
        }
    };

    try {
        // Written beside the old document and renamed over it at the end: a failure or an
        // interrupt leaves the old document whole, never half a document.
        AtomicFile out(kmlPath);
        out.line(kmlHeader());
        const long count = kmlFeatureCount(r.pieces);
        const std::string prefix = r.lineMode ? linePrefix() : std::string(kAreaPrefix);
        std::string line;
        std::string error;
        for (long k = 1; k <= count; ++k) {
            host.yield();
            const std::string_view piece = next();
            // The feature line, built in one buffer kept from feature to feature.
            line = prefix;
            error.clear();
            if (r.lineMode)
                appendLineGeometry(line, piece, error);
            else
                appendAreaGeometry(line, piece, error);
            line += kFeatureEnd;
            if (!error.empty())
                report(fileMessage(kmlPath, "feature " + std::to_string(k) + ": " + error));
            out.line(line);
            ++r.features;
            host.yield();
            host.yield();
            if (k % 20 == 1)
                host.reportProgress(std::floor(
                    static_cast<double>(k) / static_cast<double>(r.pieces) * 65.0 + 35.0));
            if (host.interrupted()) {
                out.discard();
                r.stopped = true;
                report(fileMessage(kmlPath, "interrupted; the file was not changed."));
                finish();
                return r;
            }
            if (host.stopRequested()) {
                r.stopped = true;
                break;
            }
        }
        out.line(std::string("</Folder>") + AppState::crlf + "</kml>");
        out.commit();
        r.written = true;
    } catch (const Error& e) {
        report(e.what());
    }
    finish();
    return r;
}

} // namespace

KmlResult writeKmlFile(std::string_view text, const fs::path& kmlPath, Host& host) {
    host.activity("creating kml", true);
    host.showBusy();
    const PolishSections sections(text, SectionCut::AtKey, SectionReach::OwnLines);
    if (sections.count() == 0) {
        host.message("This file does not contain roads, rivers or areas.");
        host.activity("", true);
        host.hideBusy();
        return {};
    }
    std::size_t k = 0;
    return writeKml(
        sections.mark() == kPolylineKey, static_cast<long>(sections.count()),
        [&] { return sections.section(++k); }, kmlPath, host);
}

KmlResult writeKmlFileFromMap(const fs::path& mpPath, const fs::path& kmlPath, Host& host) {
    host.activity("creating kml", true);
    host.showBusy();
    try {
        // One pass counts the keys (the cut and the number of features depend on them), the
        // second reads the sections in blocks.
        const KeyCounts keys = countKeys(mpPath, kPolylineKey, kPolygonKey);
        const bool lineMode = keys.first > 0;
        const std::uint64_t count = lineMode ? keys.first : keys.second;
        if (count == 0) {
            host.message("This file does not contain roads, rivers or areas.");
            host.activity("", true);
            host.hideBusy();
            return {};
        }
        SectionStream sections(mpPath, lineMode ? kPolylineKey : kPolygonKey);
        std::string_view piece;
        sections.next(piece); // the head
        return writeKml(
            lineMode, static_cast<long>(count),
            [&]() -> std::string_view {
                std::string_view s;
                if (!sections.next(s))
                    return {};
                return ownLines(s);
            },
            kmlPath, host);
    } catch (const Error& e) {
        KmlResult r;
        r.failed = true;
        host.message(e.what());
        host.activity("", true);
        host.hideBusy();
        return r;
    }
}

void runKmlViewer(const fs::path& programFolder, Host& host, Shell& shell) {
    const fs::path kml = programFolder / "fr0.kml";
    const fs::path bat = programFolder / "run.bat";
    saveTextLine(bat, kml.string(), host);
    waitUntilExists(bat, host, 10.0, true);
    host.yield();
    std::string error;
    if (!shell.open(kml.string(), error))
        host.message(fileMessage(kml, "cannot be opened: " + error));
    pause(host, 3.0);
}

} // namespace gw
