#pragma once
// A whole tile at once: several shapefiles (the themes of one Ordnance Survey tile, say)
// converted into one Polish map, each with its own preset, the sections ordered so that a map
// drawn from the top shows every theme: areas first, larger before smaller (small ones end up
// on top), then lines, then points.

#include "shape/convshp.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Where the sections of converted map files lie, in three groups, so that the merged map is
// written from the files a section at a time instead of holding them whole; areas carry the
// size they cover (square degrees, from their Data lines) for the ordering.
struct SectionSpan {
    std::size_t file = 0;     // index into SectionIndex::files
    std::uint64_t offset = 0; // of the "[" that opens the section
    std::uint64_t length = 0; // up to the end of "[END]"
    double area = 0;
};
struct SectionIndex {
    std::vector<std::filesystem::path> files;
    std::vector<SectionSpan> areas;
    std::vector<SectionSpan> lines;
    std::vector<SectionSpan> points;
    bool wgs84 = false; // a map opened with kWgs84MapComment: so does the merged map
};

// Adds the sections of a map file (its header, "[IMG ID]" to "[END-IMG ID]", skipped) to the
// index, reading the file a line at a time.
void indexSections(const std::filesystem::path& map, SectionIndex& index);

// The merged map: the header with the levels of preset maps (presetMapHeader, after
// kWgs84MapComment when index.wgs84), the areas from larger to smaller (stable), the lines, the
// points; every line of a section followed by CR LF as convshp writes them. Each section is read
// from its file when it is written and handed to `write` a piece at a time.
void writeMerged(SectionIndex& index, const std::function<void(std::string_view)>& write);

// The preview of a merged map: what each file's conversion drew (its sketch) kept, then drawn
// again in one view fitted to all their boxes: polygon rings from larger to smaller (stable,
// so small ones end up on top), then lines, then points, as the merged map orders them.
class MergedPreview {
public:
    // What view drew since its last fit (the conversion of one file), and its box.
    void add(const ShapePreview& view);
    // Fits view to the boxes added, gives it the ordered sketch and draws that into canvas;
    // false (nothing changed) when nothing was added.
    bool show(ShapePreview& view, Canvas& canvas);

private:
    BBox box_;
    bool any_ = false;
    bool complete_ = true;
    ShapeSketch sketch_;
};

// Converts every shapefile with convshp into a scratch folder beside out (removed again), then
// writes the merged map to out through a temporary file renamed into place. A file that fails
// is reported through the host and left out; the others are merged. The status line names the
// files and presets. The canvas ends up showing every file in one view (MergedPreview), kept in
// shape.view. Returns true when every file converted and the map was written. `starting`, when
// given, is told each file before it is converted, and out before the merged map is written (a
// console names the file its messages are about).
bool convertMerged(const std::vector<std::string>& files, const std::filesystem::path& out,
                   AppState& state, ShapeState& shape, Host& host, Canvas& canvas,
                   const Correction& corr, const std::vector<std::filesystem::path>& projPaths = {},
                   const std::function<void(const std::string& file)>& starting = {});

} // namespace gw
