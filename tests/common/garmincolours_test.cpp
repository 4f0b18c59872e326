#include "common/garmincolours.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(GarminColours, ByKindAndType) {
    struct Case {
        GarminKind kind;
        long type;
        Colour want;
    } cases[] = {
        // Areas: the shapefile preview's theme colours for the types its themes write.
        {GarminKind::Area, 0x13, palette(4)},            // buildings
        {GarminKind::Area, 0x18, palette(9)},            // water
        {GarminKind::Area, 0x3c, palette(9)},            // lakes
        {GarminKind::Area, 0x15, palette(2)},            // woodland
        {GarminKind::Area, 0x19, palette(6)},            // the unclassed
        {GarminKind::Area, 0x03, rgb(0xFE, 0xDE, 0xB7)}, // built-up land
        {GarminKind::Area, 0x50, palette(2)},            // woods
        {GarminKind::Area, 0x7777, rgb(239, 215, 144)},  // no rule: the usual area colour
        {GarminKind::Area, -1, rgb(239, 215, 144)},      // no type
        // Lines: roads by class, water, rail, boundaries.
        {GarminKind::Line, 0x01, rgb(0x06, 0xB1, 0xCA)},
        {GarminKind::Line, 0x05, palette(12)},
        {GarminKind::Line, 0x14, rgb(0x64, 0x64, 0x64)},
        {GarminKind::Line, 0x1f, rgb(0x00, 0xA9, 0xCA)},
        {GarminKind::Line, 0x1d, rgb(0xA0, 0x00, 0xA0)},
        {GarminKind::Line, 0x13, rgb(0x80, 0x80, 0x80)}, // a line's 0x13 is not a building
        {GarminKind::Line, 0x99, palette(8)},            // no rule: the usual line colour
        // Points: black crosses, as the shapefile preview draws them.
        {GarminKind::Point, 0x2f01, palette(0)},
        {GarminKind::Point, 0x6500, palette(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(garminColour(c.kind, c.type), c.want)
            << static_cast<int>(c.kind) << " type " << std::hex << c.type;
}

TEST(GarminColours, TypeValues) {
    const std::pair<const char*, long> cases[] = {
        {"0x13", 0x13},       {"0X2F01", 0x2f01}, {" 0x1f\r", 0x1f},   {"22", 22},
        {"0x10f04", 0x10f04}, {"", -1},           {"0x", -1},          {"0xg1", -1},
        {"1a", -1},           {"-5", -1},         {"0x123456789", -1},
    };
    for (auto [text, want] : cases)
        EXPECT_EQ(garminTypeValue(text), want) << text;
}

} // namespace
} // namespace gw
