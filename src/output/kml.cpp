#include "output/kml.h"

#include "common/appstate.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace gw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineMarker = "POLYLINE]";
constexpr std::string_view kAreaMarker = "POLYGON]";

std::string q(std::string_view text) {
    std::string out = AppState::quote;
    out += text;
    out += AppState::quote;
    return out;
}

std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string_view::npos;
         pos = text.find(part, pos + part.size()))
        ++n;
    return n;
}

// Every occurrence of ")," removed.
std::string withoutCloseComma(std::string_view g) {
    std::string out;
    out.reserve(g.size());
    std::size_t start = 0;
    for (std::size_t pos = g.find("),"); pos != std::string_view::npos; pos = g.find("),", start)) {
        out.append(g.substr(start, pos - start));
        start = pos + 2;
    }
    out.append(g.substr(start));
    return out;
}

// The latitude and longitude fields of a coordinate group: the texts before the first "," and
// between the first and the second.
bool fields(std::string_view g, std::string_view& lat, std::string_view& lon) {
    std::size_t c1 = g.find(',');
    if (c1 == std::string_view::npos)
        return false;
    lat = g.substr(0, c1);
    std::size_t c2 = g.find(',', c1 + 1);
    lon = g.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
    return true;
}

// The vertices of one feature, each made from its latitude and longitude fields by `make`.
template <typename Make>
std::vector<std::string> vertices(std::string_view piece, std::string& error, Make make) {
    std::vector<std::string> out;
    piece = piece.substr(0, piece.find('[')); // the feature's own section only
    auto groups = splitView(piece, "(");
    const std::size_t m = groups.size() - 1;
    for (std::size_t j = 1; j <= m; ++j) {
        std::string g;
        if (j < m) {
            g = withoutCloseComma(groups[j]);
        } else {
            std::size_t close = groups[j].find(')');
            if (close == std::string_view::npos) {
                if (error.empty())
                    error = "the coordinate group \"(" + std::string(groups[j]) +
                            "\" has no \")\"; it is left out";
                continue;
            }
            g = std::string(groups[j].substr(0, close));
        }
        std::string_view lat, lon;
        if (!fields(g, lat, lon)) {
            if (error.empty())
                error = "the coordinate group \"(" + g + ")\" has no \",\"; it is left out";
            continue;
        }
        out.push_back(make(lat, lon));
    }
    return out;
}

std::string join(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i)
            out += ',';
        out += v[i];
    }
    return out;
}

} // namespace

std::string getstart_kml() {
    // The label colour: "ff" and the colour text padded on the left with "0" to six characters;
    // labcol has eight, so its last six are taken.
    const std::string col = std::string(AppState::labcol).substr(2);
    std::string s;
    s += "<?xml version=" + q("1.0") + " encoding=" + q("UTF-8") + "?>";
    s += "<kml xmlns=" + q("http://earth.google.com/kml/2.1") + ">";
    s += "<Folder><name>OS vector map</name><open>0</open>";
    s += "<Style id=" + q("rc") + ">";
    s += " <LabelStyle> <color>ff" + col + "</color>";
    s += " <scale>2</scale> </LabelStyle> </Style>";
    return s;
}

std::string lineVertices(std::string_view piece, std::string& error) {
    return join(vertices(piece, error, [](std::string_view lat, std::string_view lon) {
        std::string v(lon);
        v += ',';
        v += lat;
        v += ",0";
        return v;
    }));
}

std::string areaVertices(std::string_view piece, std::string& error) {
    auto v = vertices(piece, error, [](std::string_view lat, std::string_view lon) {
        return generalNumber(leadingNumber(lon) + 0.0000003) + "," +
               generalNumber(leadingNumber(lat)) + ",0";
    });
    if (!v.empty() && v.back() != v.front())
        v.push_back(v.front());
    return join(v);
}

std::string lineFeature(std::string_view vertices) {
    std::string s = "<Placemark> <name>road</name><Style><LineStyle> <color>";
    s += AppState::labcol;
    s += "</color><width>3</width> </LineStyle> <PolyStyle> <color>ff00ff00</color>  "
         "<fill>1</fill> <outline>1</outline></PolyStyle> </Style> <LineString> "
         "<tessellate>1</tessellate><altitudeMode>relativeToGround</altitudeMode> <coordinates>";
    s += vertices;
    s += " </coordinates>  </LineString></Placemark>";
    return s;
}

std::string areaFeature(std::string_view vertices) {
    std::string s = "<Style id=" + q("rc") + ">";
    s += "<LineStyle><color>B200FFFF</color><width>2</width></LineStyle>"
         "<PolyStyle><color>B200FFFF</color></PolyStyle></Style><Placemark>"
         "<styleUrl>#rc</styleUrl><Polygon><tessellate>1</tessellate><altitudeMode>"
         "clampedToGround</altitudeMode><outerBoundaryIs><LinearRing><coordinates>";
    s += vertices;
    s += "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";
    return s;
}

long kmlFeatureCount(long n) {
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    long count = static_cast<long>(std::nearbyint(static_cast<double>(n) * 0.6));
    std::fesetround(old);
    return count;
}

KmlResult convgoog(std::string_view text, const fs::path& kmlPath, Host& host) {
    KmlResult r;
    host.activity("creating kml", true);
    host.busyon();

    std::string_view marker;
    if (contains(text, kLineMarker)) {
        marker = kLineMarker;
        r.lineMode = true;
    } else if (contains(text, kAreaMarker)) {
        marker = kAreaMarker;
    } else {
        host.message("This file does not contain roads, rivers or areas.");
        return r;
    }
    r.pieces = static_cast<long>(countOf(text, marker));

    auto finish = [&] {
        host.activity("", true);
        host.busyoff();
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
        out.line(getstart_kml());
        const long count = kmlFeatureCount(r.pieces);
        std::size_t pos = text.find(marker) + marker.size();
        for (long k = 1; k <= count; ++k) {
            host.yield();
            std::size_t next = text.find(marker, pos);
            std::string_view piece = text.substr(
                pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
            pos = next == std::string_view::npos ? text.size() : next + marker.size();
            std::string error;
            std::string line = r.lineMode ? lineFeature(lineVertices(piece, error))
                                          : areaFeature(areaVertices(piece, error));
            if (!error.empty())
                report(fileMessage(kmlPath, "feature " + std::to_string(k) + ": " + error));
            out.line(line);
            ++r.features;
            host.yield();
            host.yield();
            if (k % 20 == 1)
                host.progr(std::floor(
                    static_cast<double>(k) / static_cast<double>(r.pieces) * 65.0 + 35.0));
            if (host.interrupted()) {
                out.discard();
                r.stopped = true;
                report(fileMessage(kmlPath, "interrupted; the file was not changed."));
                finish();
                return r;
            }
            if (host.stopflag()) {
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

bool Savetext(const fs::path& path, std::string_view text, Host& host) {
    host.yield();
    host.yield();
    // Through a temporary file beside it: never writes through a file or link planted at the
    // name, and a failure leaves the old file whole.
    std::unique_ptr<AtomicFile> f;
    try {
        f = std::make_unique<AtomicFile>(path);
    } catch (const Error&) {
        host.message(path.string() + " " + systemError());
        host.message(path.string() + " the file is not open");
        return false;
    }
    try {
        f->line(text);
        f->commit();
        return true;
    } catch (const Error&) {
        host.message(path.string() + " " + systemError());
    }
    return false;
}

void runGE(const fs::path& apppath, Host& host, Shell& shell) {
    const fs::path kml = apppath / "fr0.kml";
    const fs::path bat = apppath / "run.bat";
    Savetext(bat, kml.string(), host);
    waitUntilExists(bat, host, 10.0, true);
    host.yield();
    std::string error;
    if (!shell.open(kml.string(), error))
        host.message(fileMessage(kml, "cannot be opened: " + error));
    pause(host, 3.0);
}

} // namespace gw
