#pragma once
// The words of the national build (build.h) that the command line and the window both show:
// a line per tile and the one summary at the end.

#include "national/build.h"

#include <cstdint>
#include <string>

namespace gw {

// "12 s" below a minute and a half, "3 min" above.
std::string buildDurationText(double seconds);
// "4.2 MiB" below 10 MiB, "37 MiB" above.
std::string buildSizeText(std::uint64_t bytes);

// "SU: 1 map, 120 features, 0 warnings, 3 s", "(reused)" for a tile taken from an earlier
// run, or "SU: FAILED" with each error on a line of its own, indented.
std::string tileLine(const TileOutcome& tile);

// "built: 2 tiles (0 reused), 3 maps, 1234 features, 0 warnings, 4.2 MiB, 40 s", with
// "stopped" or "FAILED" instead of "built" (and no size) when the device map was not made.
std::string buildSummary(const NationalResult& result);

} // namespace gw
