/*
 * Asks before a fill, reports the finished fill, and computes every tile's shift. fillAllTiles
 * writes each tile of regions 1..kRegionCount into copies of the Lat and Lon tables and assigns
 * them back only after the last region. Any early return hands back an empty FillResult, with done
 * false and both counts zero.
 */
#include "grid/datumfill.h"

#include "common/busyscope.h"
#include "common/error.h"

#include <optional>

namespace gw {

std::string fillAllQuestion() {
    return "Every tile's correction of all " + std::to_string(kRegionCount) +
           " regions will be replaced by the datum shift at its centre. Continue?";
}

std::string fillStatus(const FillResult& r) {
    std::string text = "Every tile filled from the datum: ";
    if (r.gridTiles > 0)
        text += std::to_string(r.gridTiles) + " by OSTN15";
    if (r.gridTiles > 0 && r.helmertTiles > 0)
        text += ", ";
    if (r.helmertTiles > 0)
        text += std::to_string(r.helmertTiles) + " by Helmert";
    // With no tile shifted by OSTN15, the text gives the Helmert count followed by the install
    // hint.
    if (r.gridTiles == 0)
        text += " (install the OSTN15 grid for better)";
    return text;
}

FillResult fillAllTiles(GridTables& grid, Datum& datum, Host& host) {
    FillResult result;
    host.clearStop();
    BusyScope busy(host, BusyScope::WithBar);
    host.setProgress(0);
    // Working on copies is what lets every early return below leave the caller's tables untouched.
    auto latCorrections = grid.latCorrections; // the tables change only when every tile is done
    auto lonCorrections = grid.lonCorrections;
    for (int k = 1; k <= kRegionCount; ++k) {
        const std::string code = regionCode(k);
        const auto r = static_cast<std::size_t>(k);
        for (int t = 0; t < 100; ++t) {
            const std::optional<GridPoint> centre = tileCentre(code, t);
            if (!centre) {
                host.message("Region " + code +
                             " lies outside the National Grid; no tile changed.");
                return FillResult{};
            }
            DatumShift s;
            try {
                s = datum.shiftAtGrid(*centre);
            } catch (const Error& e) {
                // t / 10 and t % 10 give the tile's east and north digits, so t = 55 in SU reads
                // "SU55".
                host.message(std::string(e.what()) + " (tile " + code + std::to_string(t / 10) +
                             std::to_string(t % 10) + "); no tile changed.");
                return FillResult{};
            }
            const auto i = static_cast<std::size_t>(t);
            latCorrections[r][i] = storedShift(s.dlat);
            lonCorrections[r][i] = storedShift(s.dlon);
            (s.method == DatumMethod::Grid ? result.gridTiles : result.helmertTiles) += 1;
        }
        // Progress moves once per region: after region 11 of 55 it is 20.
        host.reportProgress(k * 100.0 / kRegionCount);
        // STOP is read only between regions, so a region already started always finishes its 100
        // tiles first.
        if (host.stopRequested()) {
            host.status("Fill stopped: no tile changed");
            return FillResult{};
        }
    }
    grid.latCorrections = latCorrections;
    grid.lonCorrections = lonCorrections;
    result.done = true;
    host.status(fillStatus(result));
    return result;
}

} // namespace gw
