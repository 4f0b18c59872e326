/*
 * Turns one tile's outcome, or the whole national build's result, into the short lines shown to
 * the user, choosing singular or plural for each count. Both tileLine and buildSummary end with
 * buildDurationText. buildSummary adds buildSizeText of the device map only when the build
 * succeeded.
 */
#include "national/summary.h"

#include <cmath>
#include <cstdio>

namespace gw {

std::string buildDurationText(double seconds) {
    // The unit is chosen before rounding. For example, 89.6 s gives "90 s", while 90 s gives
    // lround(1.5) = 2, so "2 min".
    if (seconds < 90)
        return std::to_string(static_cast<int>(std::lround(seconds))) + " s";
    return std::to_string(static_cast<int>(std::lround(seconds / 60))) + " min";
}

std::string buildSizeText(std::uint64_t bytes) {
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    char buf[32];
    // The format depends on the unrounded value. So 9.96 MiB prints "10.0 MiB", and 10 MiB or more
    // prints no decimal.
    std::snprintf(buf, sizeof buf, mib >= 10 ? "%.0f MiB" : "%.1f MiB", mib);
    return buf;
}

std::string tileLine(const TileOutcome& t) {
    std::string line = t.tile + ": ";
    if (!t.ok) {
        line += "FAILED";
        for (const auto& e : t.errors)
            line += "\n  " + e;
        return line;
    }
    return line + std::to_string(t.maps.size()) + (t.maps.size() == 1 ? " map, " : " maps, ") +
           std::to_string(t.features) + (t.features == 1 ? " feature, " : " features, ") +
           std::to_string(t.warnings) + (t.warnings == 1 ? " warning" : " warnings") +
           (t.reused ? " (reused)" : ", " + buildDurationText(t.seconds));
}

std::string buildSummary(const NationalResult& r) {
    // ok is tested before stopped, so a result with both set reads "built".
    return std::string(r.ok        ? "built"
                       : r.stopped ? "stopped"
                                   : "FAILED") +
           ": " + std::to_string(r.tiles) + (r.tiles == 1 ? " tile (" : " tiles (") +
           std::to_string(r.reused) + " reused), " + std::to_string(r.maps) +
           (r.maps == 1 ? " map, " : " maps, ") + std::to_string(r.features) +
           (r.features == 1 ? " feature, " : " features, ") + std::to_string(r.warnings) +
           (r.warnings == 1 ? " warning" : " warnings") +
           (r.ok ? ", " + buildSizeText(r.gmapsuppBytes) : std::string()) + ", " +
           buildDurationText(r.seconds);
}

} // namespace gw
