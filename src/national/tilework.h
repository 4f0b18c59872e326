#pragma once
// One tile of the national build: its shapefiles converted, merged, cut to mkgmap's limits
// and compiled into DIR/<number>.img (build.h).

#include "national/build.h"
#include "shape/preset.h"

#include <memory>
#include <semaphore>
#include <set>

namespace gw {

struct TileJob {
    std::string name;    // "SU"; "GB" for the files of no square
    int squareIndex = 0; // tiles.h; kNoSquareIndex for "GB"
    std::vector<std::filesystem::path> files;
    std::set<int> buildSquares; // the squares of this build (for the edge rule)
    std::string fingerprint;
    std::uint64_t bytes = 0; // of its .shp and .dbf files
};

struct TileContext {
    const NationalBuildOptions& options;
    std::shared_ptr<const PresetSet> presets;
    std::filesystem::path work; // the build's scratch folder
    std::string jar;
    MemoryPlan memory;
    std::vector<std::string> mkgmapOptions; // shared by every map and the device map
    std::counting_semaphore<64>& mkgmapSlots;
    Shell& shell;
    Host& outer; // STOP and interrupts come from it
};

// The edge rule: a record of square `square` whose first point lies at east, north is kept
// when that point's square is this one, or is no square of the build.
bool keptInSquare(int square, const std::set<int>& buildSquares, double east, double north);

// Builds a tile; the outcome says what was made or why not. Nothing is left in the scratch
// folder; the maps are renamed into the output folder whole.
TileOutcome buildTile(const TileJob& job, TileContext& context);

// The mkgmap arguments of one map: java with the heap, the jar, the output folder, the
// number and the shared options, then the Polish file.
std::vector<std::string> tileMkgmapArguments(const TileContext& context,
                                             const std::filesystem::path& outDir,
                                             const std::string& number,
                                             const std::string& description,
                                             const std::filesystem::path& mp);

} // namespace gw
