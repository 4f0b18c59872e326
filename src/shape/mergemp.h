#pragma once
// A whole tile at once: several shapefiles (the themes of one Ordnance Survey tile, say)
// converted into one Polish map, each with its own preset, the sections ordered so that a map
// drawn from the top shows every theme: areas first, larger before smaller (small ones end up
// on top), then lines, then points.

#include "shape/convshp.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gw {

// The sections of a Polish map text after its header, in three groups; areas carry the size
// they cover (square degrees, from their Data lines) for the ordering.
struct MapSection {
    std::string text; // from "[" to "[END]", lines joined by CR LF, no CR LF at the end
    double area = 0;
};
struct MapSections {
    std::vector<MapSection> areas;
    std::vector<MapSection> lines;
    std::vector<MapSection> points;
    bool wgs84 = false; // a map opened with kWgs84MapComment: so does the merged map
};

// Adds the sections of a map file's text (the header up to "[END-IMG ID]" is skipped) to out.
void collectSections(std::string_view mapText, MapSections& out);

// The merged map: the header (after kWgs84MapComment when sections.wgs84), the areas from larger to
// smaller (stable), the lines, the points; every line followed by CR LF as convshp writes them.
std::string mergedMap(MapSections& sections);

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
// shape.view. Returns true when every file converted and the map was written.
bool convertMerged(const std::vector<std::string>& files, const std::filesystem::path& out,
                   AppState& state, ShapeState& shape, Host& host, Canvas& canvas,
                   const Correction& corr,
                   const std::vector<std::filesystem::path>& projPaths = {});

} // namespace gw
