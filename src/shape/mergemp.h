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
// written from the files a section at a time instead of holding them whole (the national
// build's tiles; a merge of shapefiles gathers its members as they are converted instead). The
// places are offsets among all the files indexed, one after the other (file k starts at bases[k]).
// An area takes 16 bytes: the size it covers (square degrees, from its Data lines) for the
// ordering, and where it lies. Lines and points are written in the order of their files, so
// sections of one group that follow each other in a file are kept as one run (a converted
// theme is one run whatever its size).
struct SectionIndex {
    struct Area {
        double size = 0;
        std::uint64_t where = 0; // offset << kLengthBits | length (kLongArea: in longAreas)
    };
    struct Run {
        std::uint64_t offset = 0; // of the "[" that opens the first section
        std::uint64_t length = 0; // up to the end of the last section's "[END]"
    };
    static constexpr unsigned kLengthBits = 24;
    static constexpr std::uint64_t kLongArea = (std::uint64_t{1} << kLengthBits) - 1;
    static constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << (64 - kLengthBits);

    std::vector<std::filesystem::path> files;
    std::vector<std::uint64_t> bases; // the offset of each file's first byte
    std::uint64_t total = 0;          // the bytes of all the files
    std::vector<Area> areas;
    std::vector<Run> longAreas; // areas of kLongArea bytes or more, in the order of offsets
    std::vector<Run> lines;
    std::vector<Run> points;
    std::size_t lineCount = 0;  // sections in lines
    std::size_t pointCount = 0; // sections in points
    bool wgs84 = false;         // a map opened with kWgs84MapComment: so does the merged map
    bool bareLf = false;        // a line of some file ended by LF alone (written with CR LF)
};

// Adds the sections of a map file (its header, "[IMG ID]" to "[END-IMG ID]", skipped) to the
// index, reading the file once in large blocks.
void indexSections(const std::filesystem::path& map, SectionIndex& index);

// The merged map: the header with the levels of preset maps (presetMapHeader, after
// kWgs84MapComment when index.wgs84), the areas from larger to smaller (in the order indexed
// among equals), the lines, the points; every line of a section followed by CR LF as
// shapefileToPolish writes them. The sorted areas are handed on 8 MiB at a time: they are first
// regrouped by batch into an unnamed scratch file beside the first map (the maps read once, front
// to back, in large pieces), then each batch is read back in one piece; an area of 8 MiB or more,
// and the runs of lines and points, are read once from their files by their exact place and length.
// The text is handed to `write` in pieces of up to 1 MiB; `write` may throw to end the merge. Uses
// up index.areas. Memory: the index (16 bytes an area: 24 MB for 1.5 M) and about 12 MiB.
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

// What a merge did to its map.
enum class MergeOutcome {
    Whole,      // every file converted and the merged map written
    LeftOut,    // the merged map written without the files whose input is bad (reported)
    NotWritten, // an interrupt (STOP, Ctrl-C, the window closed), a write failure or no file:
                // the old map, if any, is as it was (reported)
};

// Converts every shapefile with shapefileToPolish, its text handed over as it is written to a
// MergeGatherer (mergeruns.h: no map file of its own, no second reading), whose scratch files
// go into a scratch folder beside out (".gridwell-merge-", see common/scratchfolder.h: removed
// again on every path, dead ones of killed runs swept), then writes the merged map to out
// through a temporary file renamed into place, in the order writeMerged gives (byte for byte). A
// file whose input is bad (not a regular file, not a shapefile, a fault in its records, ...) is
// reported through the host, naming it, and left out; the others are merged. An interrupt or a
// write failure, in any file's conversion or in the merged write, ends the merge: the old map is
// replaced only by a merge that ran to its end. The status line names the files and presets.
// The canvas ends up showing every file in one view (MergedPreview), kept in shape.view.
// `starting`, when given, is told each file before it is converted, and out before the merged
// map is written (a console names the file its messages are about).
MergeOutcome convertMergedMap(const std::vector<std::string>& files,
                              const std::filesystem::path& out, AppState& state, ShapeState& shape,
                              Host& host, Canvas& canvas, const Correction& corr,
                              const std::vector<std::filesystem::path>& projPaths = {},
                              const std::function<void(const std::string& file)>& starting = {});

// convertMergedMap, true for MergeOutcome::Whole.
bool convertMerged(const std::vector<std::string>& files, const std::filesystem::path& out,
                   AppState& state, ShapeState& shape, Host& host, Canvas& canvas,
                   const Correction& corr, const std::vector<std::filesystem::path>& projPaths = {},
                   const std::function<void(const std::string& file)>& starting = {});

} // namespace gw
