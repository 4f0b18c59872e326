#pragma once
// The one reader of Polish map text (.mp): the text cut into sections, the lines of a section,
// its "DataN=" lines and the "(lat,lon)" coordinate groups on them. The preview, the correction
// pass, the KML export and Create IMG's bounds check all read through it; where they read
// differently (where a section is cut, what a group without ")" holds) that is an option below.

#include "common/bigbuffer.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr std::string_view kTagMark = "[PO";
inline constexpr std::string_view kPolylineKey = "POLYLINE]";
inline constexpr std::string_view kPolygonKey = "POLYGON]";

// Where the text is cut into sections.
enum class SectionCut {
    AtTag, // at every "[PO": point, line and area sections alike
    AtKey, // at every "POLYLINE]", or at every "POLYGON]" when the text holds no "POLYLINE]"
};

// How far a section runs from just behind its mark.
enum class SectionReach {
    ToNextMark, // up to the next mark (or the end): sections of other kinds in between belong to it
    OwnLines,   // up to its first line that begins with "[" ("[END]" or the next section's tag)
};

// What a coordinate group without ")" holds.
enum class UnclosedGroup {
    Dropped,     // nothing: the group is a fault
    ToNextGroup, // the text up to the next "(" or the end of the line
};

// The text cut at its marks. Section k (1 <= k <= count()) runs from just after the k-th mark.
class PolishSections {
public:
    PolishSections(std::string_view text, SectionCut cut,
                   SectionReach reach = SectionReach::ToNextMark);

    std::string_view mark() const { return mark_; } // empty when the text holds none
    std::size_t count() const { return at_.size(); }
    std::string_view head() const; // everything before the first mark (the whole text without)
    std::string_view section(std::size_t k) const; // empty outside 1 .. count()

private:
    std::string_view text_;
    std::string_view mark_;
    SectionReach reach_;
    OffsetList at_; // offset of each mark, in order
};

// A section up to its first line that begins with "[" (the first line, the rest of the tag
// line, is never cut): SectionReach::OwnLines.
std::string_view ownLines(std::string_view section);

// One line of a section: its text and its line end ("\r\n", "\n", or empty at the end).
struct PolishLine {
    std::string_view text;
    std::string_view end;
};

// Calls f(line) for every line of a section, in order; the first is the rest of the tag line.
template <class F> void forEachLine(std::string_view section, F&& f);

// A "DataN=" line: "Data", one or more digits, "=" at the start of the line.
struct DataLine {
    int level = 0;           // N
    std::string_view key;    // "DataN="
    std::string_view coords; // the rest of the line
};
bool readDataLine(std::string_view line, DataLine& out);

// The lowest level N of the section's "DataN=" lines; -1 when it has none.
int lowestDataLevel(std::string_view section);

// The lines of a section before its first "DataN=" line ("Type=", "Label=" ...), line ends
// included; the whole section when it has none.
std::string_view linesBeforeData(std::string_view section);

// One "(lat,lon)" group of a coordinate text.
struct CoordGroup {
    std::string_view pair;  // from just after "(" to just before ")"
    std::string_view lat;   // the pair before its first ","
    std::string_view lon;   // between its first and its second ","
    std::string_view after; // from just after ")" up to the next "(" (empty when unclosed)
};

enum class GroupFault { NoClose, NoComma, NotNumbers };

// Calls good(group) for every group of a coordinate text (the text after "DataN="), and
// bad(text, fault) for one that has no "," or (with Dropped) no ")"; `text` is then what
// follows its "(" up to the next "(".
template <class Good, class Bad>
void forEachGroup(std::string_view coords, UnclosedGroup unclosed, Good&& good, Bad&& bad);

// A decimal number with optional blanks around it: sign, digits, point, digits, exponent; no
// "inf", "nan" or hexadecimal; within single precision's range.
bool readDecimal(std::string_view text, double& out);

// A group's latitude and longitude as decimal numbers; false when either is not one.
bool readLatLon(const CoordGroup& g, double& lat, double& lon);

// One coordinate pair from the text after a "(": the part before the first ")" (or all of it),
// cut at ","; latitude first. False when the two values are not decimal numbers.
bool readPair(std::string_view piece, double& lat, double& lon);

struct LatLon {
    double lat = 0;
    double lon = 0;
    friend bool operator==(const LatLon&, const LatLon&) = default;
};
using PointList = std::vector<LatLon>;

// The shapes of a section: one point list per "DataN=" line of its lowest level, in order (a
// Polish file may repeat a shape at coarser levels as Data1, Data2 ...). A group that has no
// "," or ")" (as `unclosed` says) or does not read as two decimal numbers is left out and
// passed to bad(text, fault): the pair text, or what follows "(" when it has no ")".
template <class Bad>
std::vector<PointList> sectionShapes(std::string_view section, UnclosedGroup unclosed, Bad&& bad);

// True when the point lies inside the ring (even-odd rule; the ring is closed implicitly).
bool insideRing(const LatLon& p, const PointList& ring);

// ---- template bodies ----

template <class F> void forEachLine(std::string_view section, F&& f) {
    std::size_t pos = 0;
    while (pos < section.size()) {
        const std::size_t nl = section.find('\n', pos);
        if (nl == std::string_view::npos) {
            f(PolishLine{section.substr(pos), {}});
            return;
        }
        std::size_t stop = nl;
        if (stop > pos && section[stop - 1] == '\r')
            --stop;
        f(PolishLine{section.substr(pos, stop - pos), section.substr(stop, nl + 1 - stop)});
        pos = nl + 1;
    }
}

template <class Good, class Bad>
void forEachGroup(std::string_view coords, UnclosedGroup unclosed, Good&& good, Bad&& bad) {
    std::size_t open = coords.find('(');
    while (open != std::string_view::npos) {
        const std::size_t next = coords.find('(', open + 1);
        const std::string_view piece = coords.substr(
            open + 1, next == std::string_view::npos ? std::string_view::npos : next - open - 1);
        open = next;
        const std::size_t close = piece.find(')');
        if (close == std::string_view::npos && unclosed == UnclosedGroup::Dropped) {
            bad(piece, GroupFault::NoClose);
            continue;
        }
        CoordGroup g;
        g.pair = piece.substr(0, close);
        if (close != std::string_view::npos)
            g.after = piece.substr(close + 1);
        const std::size_t c1 = g.pair.find(',');
        if (c1 == std::string_view::npos) {
            bad(piece, GroupFault::NoComma);
            continue;
        }
        const std::size_t c2 = g.pair.find(',', c1 + 1);
        g.lat = g.pair.substr(0, c1);
        g.lon = g.pair.substr(c1 + 1,
                              c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
        good(g);
    }
}

template <class Bad>
std::vector<PointList> sectionShapes(std::string_view section, UnclosedGroup unclosed, Bad&& bad) {
    std::vector<PointList> shapes;
    const int level = lowestDataLevel(section);
    if (level < 0)
        return shapes;
    forEachLine(section, [&](const PolishLine& line) {
        DataLine d;
        if (!readDataLine(line.text, d) || d.level != level)
            return;
        PointList points;
        forEachGroup(
            d.coords, unclosed,
            [&](const CoordGroup& g) {
                LatLon p;
                if (readLatLon(g, p.lat, p.lon))
                    points.push_back(p);
                else
                    bad(g.pair, GroupFault::NotNumbers);
            },
            [&](std::string_view text, GroupFault fault) {
                bad(fault == GroupFault::NoClose ? text : text.substr(0, text.find(')')), fault);
            });
        shapes.push_back(std::move(points));
    });
    return shapes;
}

} // namespace gw
