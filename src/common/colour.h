/*
 * Packs red, green and blue into one Colour, reads each back, and indexes a fixed 16-colour
 * palette.
 */
#pragma once
#include <array>
#include <cstdint>

namespace gw {

// A colour laid out 0x00BBGGRR (red in the low byte).
using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b) {
    // Each channel is masked to eight bits, so rgb(256, 0, 0) has red 0 and leaves green
    // untouched.
    return static_cast<Colour>(r & 0xFF) | (static_cast<Colour>(g & 0xFF) << 8) |
           (static_cast<Colour>(b & 0xFF) << 16);
}
constexpr int red(Colour c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int green(Colour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blue(Colour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// The fixed 16-colour palette.
constexpr std::array<Colour, 16> kPalette = {
    rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
    rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
    rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
    rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255),
};

// n & 15 keeps any index in range: palette(17) is palette(1).
constexpr Colour palette(int n) {
    return kPalette[static_cast<std::size_t>(n & 15)];
}

} // namespace gw
