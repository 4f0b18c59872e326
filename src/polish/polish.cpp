/*
 * Reads Polish map text in place, without copying. The constructor finds the offsets of every
 * section mark, and section(k) slices the text between neighbouring offsets, trimming with
 * ownLines when asked. The remaining functions parse one section: its "DataN=" lines, its lines
 * before the first of them, decimal coordinate pairs, and an even-odd test of a point against a
 * ring.
 */
#include "polish/polish.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace gw {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The offsets of every mark of the text. "]" and "[" are rare in a Polish file (about twice per
// section): they are looked for with memchr and what lies around them compared.
OffsetList tagOffsets(std::string_view text) {
    OffsetList at(text.size() / kTagMark.size() + 1);
    const char* const base = text.data();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* hit = std::memchr(base + pos, '[', text.size() - pos);
        if (!hit)
            break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (text.substr(p, kTagMark.size()) == kTagMark) {
            at.push(p);
            // Skipping the whole mark is exact, because "[PO" holds only one "[" and two marks
            // cannot overlap.
            pos = p + kTagMark.size();
        } else {
            // A "[" that does not begin the mark (such as "[END]") moves the search on by one
            // byte.
            pos = p + 1;
        }
    }
    return at;
}

// The offsets of every "POLYLINE]", or of every "POLYGON]" when there is none; `key` says
// which. Polygon keys are gathered only until the first polyline key turns up. The lists are
// sized for the most keys the text can hold; only the part written takes memory.
OffsetList keyOffsets(std::string_view text, std::string_view& key) {
    OffsetList lines(text.size() / kPolylineKey.size() + 1);
    OffsetList gons(text.size() / kPolygonKey.size() + 1);
    const char* const base = text.data();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* hit = std::memchr(base + pos, ']', text.size() - pos);
        if (!hit)
            break;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - base) + 1;
        const std::string_view before(base, end);
        if (before.ends_with(kPolylineKey)) {
            // Finding a polyline key empties the polygon list, and the condition below stops it
            // from filling again, so polygon offsets survive only in a text with no polyline key.
            lines.push(end - kPolylineKey.size());
            if (!gons.empty())
                gons = OffsetList();
        } else if (lines.empty() && before.ends_with(kPolygonKey)) {
            gons.push(end - kPolygonKey.size());
        }
        pos = end;
    }
    if (!lines.empty()) {
        key = kPolylineKey;
        return lines;
    }
    // With neither key present, `key` keeps the caller's value and the returned list is empty.
    if (!gons.empty())
        key = kPolygonKey;
    return gons;
}

} // namespace

PolishSections::PolishSections(std::string_view text, SectionCut cut, SectionReach reach)
    : text_(text), reach_(reach) {
    if (cut == SectionCut::AtTag) {
        at_ = tagOffsets(text);
        // mark_ stays empty when the text has no tag, which is how mark() reports that there is
        // none.
        if (!at_.empty())
            mark_ = kTagMark;
    } else {
        at_ = keyOffsets(text, mark_);
    }
}

std::string_view PolishSections::head() const {
    return at_.empty() ? text_ : text_.substr(0, at_[0]);
}

std::string_view PolishSections::section(std::size_t k) const {
    if (k < 1 || k > count())
        return {};
    // Section k begins after the mark at at_[k - 1], so section 1 follows the first mark and the
    // last section runs to the end of the text.
    const std::size_t from = at_[k - 1] + mark_.size();
    const std::size_t to = k < count() ? at_[k] : text_.size();
    const std::string_view s = text_.substr(from, to - from);
    return reach_ == SectionReach::OwnLines ? ownLines(s) : s;
}

std::string_view ownLines(std::string_view section) {
    // The search starts at the first newline, so the tag line itself is never cut. The cut falls
    // just after the newline that precedes a line beginning with "[".
    for (std::size_t nl = section.find('\n'); nl != std::string_view::npos;
         nl = section.find('\n', nl + 1))
        if (nl + 1 < section.size() && section[nl + 1] == '[')
            return section.substr(0, nl + 1);
    return section;
}

bool readDataLine(std::string_view line, DataLine& out) {
    if (!line.starts_with("Data"))
        return false;
    std::size_t i = 4;
    int level = 0;
    // At most four digits are read, because i stops at 8. "Data12=(1,2)" gives level 12, key
    // "Data12=" and coords "(1,2)". "Data12345=" fails because line[8] is '5', not '='.
    while (i < line.size() && isDigit(line[i]) && i < 8)
        level = level * 10 + (line[i++] - '0');
    // i == 4 means no digit followed "Data".
    if (i == 4 || i >= line.size() || line[i] != '=')
        return false;
    out.level = level;
    out.key = line.substr(0, i + 1);
    out.coords = line.substr(i + 1);
    return true;
}

int lowestDataLevel(std::string_view section) {
    int lowest = -1;
    forEachLine(section, [&](const PolishLine& line) {
        DataLine d;
        // A negative lowest value means no Data line has been seen yet.
        if (readDataLine(line.text, d) && (lowest < 0 || d.level < lowest))
            lowest = d.level;
    });
    return lowest;
}

std::string_view linesBeforeData(std::string_view section) {
    std::size_t pos = 0;
    DataLine d;
    while (pos < section.size()) {
        const std::size_t nl = section.find('\n', pos);
        // When there is no newline, substr(pos, npos) takes the last line whole. The result keeps
        // every line end before the Data line.
        if (readDataLine(section.substr(pos, nl == std::string_view::npos ? nl : nl - pos), d))
            return section.substr(0, pos);
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }
    return section;
}

bool readDecimal(std::string_view t, double& out) {
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    // std::from_chars does not accept a leading "+", so it is dropped here. A "-" is left for
    // from_chars to read.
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
    // The negated test also rejects NaN. A value such as "1e39" lies beyond float's maximum and is
    // refused.
    if (!(std::abs(v) <= std::numeric_limits<float>::max()))
        return false;
    out = v;
    return true;
}

bool readLatLon(const CoordGroup& g, double& lat, double& lon) {
    double a = 0;
    double b = 0;
    if (!readDecimal(g.lat, a) || !readDecimal(g.lon, b))
        return false;
    // Both outputs are left untouched unless both values read.
    lat = a;
    lon = b;
    return true;
}

bool readPair(std::string_view piece, double& lat, double& lon) {
    const std::string_view pair = piece.substr(0, piece.find(')'));
    const std::size_t comma = pair.find(',');
    if (comma == std::string_view::npos)
        return false;
    CoordGroup g;
    g.pair = pair;
    g.lat = pair.substr(0, comma);
    const std::string_view second = pair.substr(comma + 1);
    // The longitude stops at a second comma, so "1,2,3)" reads 1 and 2.
    g.lon = second.substr(0, second.find(','));
    return readLatLon(g, lat, lon);
}

bool insideRing(const LatLon& p, const PointList& ring) {
    bool in = false;
    const std::size_t n = ring.size();
    // j starts at the last corner, so the first edge joins the last corner to the first. An empty
    // ring never enters the loop and gives false. The division runs only when the two latitudes
    // differ, so it never divides by zero.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const LatLon& a = ring[i];
        const LatLon& b = ring[j];
        if ((a.lat > p.lat) != (b.lat > p.lat) &&
            p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
            in = !in;
    }
    return in;
}

} // namespace gw
