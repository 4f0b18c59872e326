// The words of the national build that gridwell-cli build and the window both show: a line
// per tile and the summary (singular and plural, reused, failed with its errors, stopped).

#include "national/summary.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Each outcome is copied from the one before and then changed, so `many` keeps tile "SU" and ok
// from `one`, `reused` keeps all of many's counts, and `failed` starts from defaults with only a
// tile and errors set.
TEST(NationalSummary, TileLines) {
    TileOutcome one;
    one.tile = "SU";
    one.ok = true;
    one.maps = {"63250704"};
    one.features = 1;
    one.warnings = 1;
    // 2.4 seconds is expected as "2 s", while many's 150 seconds is expected as "3 min", so the
    // time is rounded and shown in minutes once it is long enough.
    one.seconds = 2.4;
    TileOutcome many = one;
    many.maps = {"63250769", "63250770"};
    many.features = 1200;
    many.warnings = 0;
    many.seconds = 150;
    TileOutcome reused = many;
    // A reused tile's expected line drops the time and ends with "(reused)" instead.
    reused.reused = true;
    TileOutcome failed;
    failed.tile = "TQ";
    // A failed tile's expected line is "FAILED" and then each error on its own indented line, with
    // no counts and no time.
    failed.errors = {"a.shp: not converted: bad header", "map 63250769 not compiled"};
    // The table holds references to the local outcomes above, so it must not outlive them.
    const struct {
        const TileOutcome& tile;
        const char* line;
    } cases[] = {
        {one, "SU: 1 map, 1 feature, 1 warning, 2 s"},
        {many, "SU: 2 maps, 1200 features, 0 warnings, 3 min"},
        {reused, "SU: 2 maps, 1200 features, 0 warnings (reused)"},
        {failed, "TQ: FAILED\n  a.shp: not converted: bad header\n  map 63250769 not compiled"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tileLine(c.tile), c.line);
}

TEST(NationalSummary, Summaries) {
    NationalResult built;
    built.ok = true;
    built.tiles = 2;
    built.reused = 1;
    built.maps = 3;
    built.features = 42280;
    built.warnings = 2;
    // 629146 bytes is expected with one decimal as "0.6 MiB", while big's 37 MiB plus 1000 bytes
    // is expected as a whole "37 MiB", and its 3600 seconds as "60 min".
    built.gmapsuppBytes = 629146; // 0.6 MiB
    built.seconds = 10.2;
    NationalResult big = built;
    big.gmapsuppBytes = 37ull * 1024 * 1024 + 1000;
    big.seconds = 3600;
    // stopped leaves gmapsuppBytes and seconds at their defaults: its expected summary has no size
    // at all, "0 s", and the singular "tile", "map", "feature" and "warning" for the counts of 1.
    NationalResult stopped;
    stopped.stopped = true;
    stopped.tiles = 1;
    stopped.features = 1;
    stopped.warnings = 1;
    stopped.maps = 1;
    // Neither ok nor stopped is set, which the expected summary opens with "FAILED"; 89.4 seconds
    // is expected as "89 s", still in seconds.
    NationalResult failed;
    failed.tiles = 2;
    failed.seconds = 89.4;
    const struct {
        const NationalResult& result;
        const char* summary;
    } cases[] = {
        {built, "built: 2 tiles (1 reused), 3 maps, 42280 features, 2 warnings, 0.6 MiB, 10 s"},
        {big, "built: 2 tiles (1 reused), 3 maps, 42280 features, 2 warnings, 37 MiB, 60 min"},
        {stopped, "stopped: 1 tile (0 reused), 1 map, 1 feature, 1 warning, 0 s"},
        {failed, "FAILED: 2 tiles (0 reused), 0 maps, 0 features, 0 warnings, 89 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildSummary(c.result), c.summary);
}

} // namespace
} // namespace gw
