// Computes the datum shift at the centre of all 55 x 100 tiles, as filling every tile from the
// datum does, and prints the time taken (target: under 2 seconds) and the operations used.
//
//     bench_datum [GRID_FOLDER]
// GRID_FOLDER: a folder holding the OSTN15 grid, looked in before PROJ's own folders.

#include "grid/datum.h"
#include "grid/datumfill.h"
#include "grid/gridtables.h"
#include "quiethost.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A host that shows nothing (the fill's own cost, without a window) and keeps the last text.
class LastTextHost : public QuietHost {
public:
    void status(const std::string& text) override { last = text; }
    void message(const std::string& text) override { last = text; }
    std::string last;
};

} // namespace

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::filesystem::path> paths;
    if (argc > 1)
        paths.emplace_back(argv[1]);
    for (const auto& p : gw::projDefaultSearchPaths())
        paths.push_back(p);

    const auto t0 = Clock::now();
    gw::Datum datum(paths);
    const auto t1 = Clock::now();
    std::map<std::string, int> statuses;
    double sum = 0;
    int tiles = 0;
    for (int k = 1; k <= gw::kRegionCount; ++k) {
        const std::string code = gw::regionCode(k);
        for (int t = 0; t < 100; ++t) {
            const gw::DatumShift s = datum.shiftAtGrid(*gw::tileCentre(code, t));
            const auto lat = static_cast<float>(s.dlat); // stored in single precision
            const auto lon = static_cast<float>(s.dlon);
            sum += lat + lon;
            ++statuses[s.status()];
            ++tiles;
        }
    }
    const auto t2 = Clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("tiles: %d (checksum %.6f)\n", tiles, sum);
    for (const auto& [status, n] : statuses)
        std::printf("  %5d  %s\n", n, status.c_str());
    std::printf("set-up: %.1f ms\n", ms(t1 - t0));
    std::printf("shifts: %.1f ms (%.1f us per tile)\n", ms(t2 - t1), ms(t2 - t1) * 1000 / tiles);
    std::printf("total:  %.1f ms (target < 2000 ms)\n", ms(t2 - t0));

    // The same through the fill of the tables, as Preferences > Fill Every Tile runs it.
    gw::GridTables grid;
    gw::setDefaultTables(grid);
    LastTextHost host;
    const auto t3 = Clock::now();
    const bool done = gw::fillAllTiles(grid, datum, host).done;
    const auto t4 = Clock::now();
    std::printf("fill:   %.1f ms, %s (%s)\n", ms(t4 - t3), done ? "done" : "FAILED",
                host.last.c_str());
    return 0;
}
