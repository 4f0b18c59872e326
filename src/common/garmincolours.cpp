#include "common/garmincolours.h"

#include <array>
#include <cstddef>

namespace gw {

namespace {

struct Rule {
    GarminKind kind;
    long first; // types first .. last
    long last;
    Colour colour;
};

// First rule that holds wins. The colours follow the shapefile preview's theme colours and the
// product presets' usual ones, so a merged map and the same map reopened look alike.
constexpr std::array kRules = {
    // Areas
    Rule{GarminKind::Area, 0x01, 0x03, rgb(0xFE, 0xDE, 0xB7)}, // built-up land
    Rule{GarminKind::Area, 0x04, 0x12, rgb(0xC0, 0xC0, 0xC0)}, // sites: parking, industry, ...
    Rule{GarminKind::Area, 0x13, 0x13, palette(4)},            // buildings
    Rule{GarminKind::Area, 0x14, 0x14, rgb(0xA8, 0xE0, 0xA0)}, // parks
    Rule{GarminKind::Area, 0x15, 0x15, palette(2)},            // woodland
    Rule{GarminKind::Area, 0x16, 0x17, rgb(0xA8, 0xE0, 0xA0)}, // parks
    Rule{GarminKind::Area, 0x18, 0x18, palette(9)},            // water
    Rule{GarminKind::Area, 0x19, 0x19, palette(6)},            // sport, the unclassed
    Rule{GarminKind::Area, 0x1a, 0x1f, rgb(0xB0, 0xC8, 0xB0)}, // cemeteries, reserves
    Rule{GarminKind::Area, 0x28, 0x49, palette(9)},            // sea, lakes, rivers
    Rule{GarminKind::Area, 0x4a, 0x4d, rgb(0xC0, 0xC0, 0xC0)}, // glaciers, map limits
    Rule{GarminKind::Area, 0x4e, 0x4f, rgb(0xC8, 0xD8, 0xA0)}, // orchards, scrub
    Rule{GarminKind::Area, 0x50, 0x50, palette(2)},            // woods
    Rule{GarminKind::Area, 0x51, 0x53, rgb(0xD1, 0xF0, 0xCE)}, // marsh, tundra, flats
    // Lines
    Rule{GarminKind::Line, 0x01, 0x01, rgb(0x06, 0xB1, 0xCA)}, // motorways
    Rule{GarminKind::Line, 0x02, 0x02, rgb(0x37, 0xC3, 0x5B)}, // primary roads
    Rule{GarminKind::Line, 0x03, 0x03, rgb(0xFF, 0x87, 0x9E)}, // A roads
    Rule{GarminKind::Line, 0x04, 0x04, rgb(0xFF, 0xC0, 0x73)}, // B roads
    Rule{GarminKind::Line, 0x05, 0x05, palette(12)},           // minor roads
    Rule{GarminKind::Line, 0x06, 0x09, rgb(0x80, 0x80, 0x80)}, // streets, ramps
    Rule{GarminKind::Line, 0x0a, 0x0a, rgb(0xDB, 0x7F, 0xFF)}, // tracks
    Rule{GarminKind::Line, 0x0b, 0x0b, rgb(0x7F, 0xFF, 0x88)}, // connectors
    Rule{GarminKind::Line, 0x0c, 0x13, rgb(0x80, 0x80, 0x80)}, // roundabouts, paths
    Rule{GarminKind::Line, 0x14, 0x14, rgb(0x64, 0x64, 0x64)}, // railways
    Rule{GarminKind::Line, 0x15, 0x15, rgb(0x00, 0xA9, 0xCA)}, // coastline
    Rule{GarminKind::Line, 0x16, 0x16, rgb(0xA0, 0xA0, 0xA0)}, // trails
    Rule{GarminKind::Line, 0x18, 0x18, rgb(0x00, 0xA9, 0xCA)}, // streams
    Rule{GarminKind::Line, 0x19, 0x19, palette(6)},            // the unclassed, time zones
    Rule{GarminKind::Line, 0x1c, 0x1e, rgb(0xA0, 0x00, 0xA0)}, // boundaries
    Rule{GarminKind::Line, 0x1f, 0x1f, rgb(0x00, 0xA9, 0xCA)}, // rivers
    Rule{GarminKind::Line, 0x20, 0x25, rgb(0xA0, 0x60, 0x40)}, // contours
    Rule{GarminKind::Line, 0x26, 0x26, rgb(0x00, 0xA9, 0xCA)}, // intermittent rivers
    Rule{GarminKind::Line, 0x29, 0x29, rgb(0xA0, 0x60, 0xA0)}, // power lines
};

// A type no rule names.
constexpr Colour kPointColour = palette(0); // every point: a black cross
constexpr Colour kLineColour = palette(8);
constexpr Colour kAreaColour = rgb(239, 215, 144);

} // namespace

Colour garminColour(GarminKind kind, long type) {
    if (kind == GarminKind::Point)
        return kPointColour;
    for (const Rule& r : kRules)
        if (r.kind == kind && type >= r.first && type <= r.last)
            return r.colour;
    return kind == GarminKind::Line ? kLineColour : kAreaColour;
}

long garminTypeValue(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.remove_suffix(1);
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty() || v.size() > 8)
        return -1;
    long n = 0;
    for (char c : v) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return -1;
        n = n * base + d;
    }
    return n;
}

} // namespace gw
