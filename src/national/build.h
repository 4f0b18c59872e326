#pragma once
// The national build: every tile of an Ordnance Survey download (one 100 km square or all of
// Great Britain, any mix of the products that have presets) into one device map.
//
// The shapefiles are grouped by square (tiles.h). Each tile's files are converted with the
// presets, merged into one map and cut to mkgmap's limits (split.h), and its maps compiled by
// mkgmap into DIR/<number>.img; tiles run on `jobs` threads. A feature that OS repeats in two
// tiles (it crosses their edge) is kept only in the tile whose square holds its first point,
// unless that square is not part of the build. Last, mkgmap puts every map, the TYP, an
// overview map, the .tdb and the search index into DIR/gmapsupp.img.
//
// Incremental and resumable: DIR/build-manifest.txt (manifest.h) records what each tile's maps
// were made from and is rewritten after each tile; a tile whose record still matches (and
// whose maps are there) is reused. Every file in DIR is written whole and renamed into place,
// so a run killed at any moment leaves whole files only, and the next run finishes the rest.
//
// Memory: each converting thread holds its tile's section index (about 60 bytes a feature:
// 90 MiB for a tile of 1.5 million) besides the conversion's own buffers; mkgmap runs on at
// most mkgmapSlots of them at once, each Java given heapMiB (see memoryPlan).

#include "common/correction.h"
#include "common/host.h"
#include "output/devicesettings.h"
#include "output/mkgmapreport.h"
#include "platform/shell.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gw {

struct NationalBuildOptions {
    std::vector<std::filesystem::path> sources; // folders, shapefiles or .zip downloads
    std::filesystem::path outDir;
    bool exactDatum = true;           // false: the correction is added, as convert does
    Correction correction;            // with exactDatum false
    int jobs = 0;                     // threads; 0: the machine's cores
    DeviceMapSettings device;         // family, product, names, TYP (typPath)
    std::filesystem::path presetsDir; // the .preset files
    std::vector<std::filesystem::path> projPaths;
    std::string mkgmapJar;                // empty: Debian's mkgmap
    std::string programVersion;           // part of every tile's fingerprint
    double rgnLimit = 16777215;           // estimated RGN bytes a map may reach before a cut
    bool keepPolish = false;              // keep each map's Polish file as DIR/<number>.mp
    double mkgmapLimitSeconds = 6 * 3600; // one mkgmap run is ended after this
    std::filesystem::path installDevice;  // when set: gmapsupp.img copied onto this device
};

// The memory the build plans for, from /proc/meminfo's MemAvailable.
struct MemoryPlan {
    int mkgmapSlots = 1; // mkgmap runs at once
    int heapMiB = 1024;  // Java heap of each
    int deviceHeapMiB = 1024;
};
MemoryPlan memoryPlan(long long availableKiB, int jobs);
long long availableMemoryKiB(); // 0 when unknown

struct TileOutcome {
    std::string tile; // "SU"; "GB" for the files of no square
    bool reused = false;
    bool ok = false;
    std::vector<std::string> maps;
    long long features = 0;
    long long warnings = 0;
    double seconds = 0;
    std::uint64_t sourceBytes = 0;
    std::vector<std::string> errors;                           // why the tile failed
    std::vector<std::pair<std::string, MkgmapReport>> reports; // map number, what mkgmap said
};

// Told as the build goes; called from the building threads, one call at a time.
struct NationalObserver {
    std::function<void(int tiles, std::uint64_t bytes)> planned;
    std::function<void(const std::string& tile)> started;
    std::function<void(const TileOutcome& tile)> finished;
    std::function<void(const std::string& what)> stage; // "Compiling the device map", ...
};

struct NationalResult {
    bool ok = false;
    bool stopped = false;
    int tiles = 0, reused = 0, maps = 0;
    long long features = 0, warnings = 0;
    std::uint64_t gmapsuppBytes = 0;
    double seconds = 0;
    std::filesystem::path gmapsupp;
    std::vector<std::string> errors;
    MkgmapReport deviceReport;
    std::vector<TileOutcome> outcomes;
};

NationalResult buildNational(const NationalBuildOptions& options, Shell& shell, Host& host,
                             const NationalObserver& observer);

} // namespace gw
