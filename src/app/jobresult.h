#pragma once
// What a finished long command does to the program's state: the current file, the applied
// correction (correctionApplied, correctionStopped), the caption, the status line and the recent
// entries. Plain functions of what the command's job reported, so they are tested without a window;
// the window applies the answer.

#include "common/correction.h"
#include "grid/correction.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace gw {

// What the window does with the answer: the caption names `caption` (empty: the program),
// the status line says `status` (empty: it keeps what it says), `recent` joins the recent
// entries (empty: none does).
struct JobOutcome {
    std::string currentFile; // the current file afterwards
    std::string caption;
    std::string status;
    std::string recent;
};

// A conversion of one shapefile into a map.
struct ConversionEnd {
    std::string source; // the current file when it began (the shapefile)
    std::string made;   // the current file the conversion left (the map, or the source)
    std::filesystem::path programFolder;
    bool ok = false;              // the conversion said it succeeded
    bool stopped = false;         // STOP was set when it ended
    bool exactDatum = false;      // the exact datum switch was on (no box values were added)
    Correction boxes;             // the Lat and Lon boxes it added
    std::string note;             // the last status line the conversion set
    bool fromRecentEntry = false; // opened through a recent entry, which stays where it is
};
// `mapShown` (out): a map was made (whole or up to a fault) and its preview stays on screen.
JobOutcome conversionOutcome(const ConversionEnd& end, bool* mapShown = nullptr);

// Reading a Polish map for the preview.
struct MapReadEnd {
    std::string path;
    bool read = false;     // the file was read
    bool measured = false; // it held sections that were measured and drawn
    bool stopped = false;
    bool fromRecentEntry = false;
};
JobOutcome mapReadOutcome(const MapReadEnd& end);

// Several shapefiles converted and merged into `out`.
struct MergeEnd {
    std::string out;
    std::string made; // the current file the merge left
    bool ok = false;
    bool stopped = false;
    bool outExists = false; // `out` exists once the merge has ended
    std::string note;
};
JobOutcome mergeOutcome(const MergeEnd& end);

// The correction pass: Check (apply false) or Apply.
struct PassRun {
    bool apply = false;
    PassEnd end = PassEnd::Failed;
    bool stopped = false; // STOP was set when it ended
    std::string source;
    std::string target;
    std::filesystem::path programFolder;
    std::uint64_t sections = 0;
    Correction boxes;
};
struct PassOutcome {
    bool correctionApplied = false;
    bool correctionStopped = false;
    std::string status;
};
// `correctionApplied` and `correctionStopped`: the values before the pass (a refused pass keeps
// them).
PassOutcome passOutcome(const PassRun& run, bool correctionApplied, bool correctionStopped);

} // namespace gw
