#pragma once
// What mkgmap printed, sorted into errors and warnings, and how a build tells the user about it:
// one sentence first (built, or not built and why), mkgmap's errors and warnings as details.
// Shared by the map build of the IMG area and the device map.

#include "common/host.h"

#include <string>
#include <vector>

namespace gw {

// mkgmap's printed output sorted by what each line is: errors (SEVERE, ERROR, exceptions),
// warnings, and notes (lines that mkgmap marks SEVERE or WARNING about what it did of its own
// accord in a map that was built right, e.g. its tile selection polygon (0x4a) written at a
// coarser resolution); with the reason of a failed build in one sentence. Notes are never
// counted as errors or warnings.
struct MkgmapReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    std::string reason; // first error, cleaned: "nothere.mp: input file ... doesn't exist"
};
MkgmapReport classifyMkgmapOutput(const std::string& output);

// The text with one full stop at its end (trailing stops and blanks dropped first).
std::string asSentence(std::string text);

// "1 error", "2 warnings", "1 error and 2 warnings"; empty when mkgmap reported neither.
std::string mkgmapCounts(const MkgmapReport& report);

// The details of a build: one line per error ("mkgmap error: ..."), then one per warning
// ("mkgmap warning: ..."), then one per note ("mkgmap note: ...").
std::string mkgmapDetails(const MkgmapReport& report);

// After a build that produced its map: nothing when mkgmap reported no error or warning
// (notes alone are a clean build),
// otherwise `built` (a sentence) with the counts, and the details to open.
void reportBuilt(Host& host, const std::string& built, const MkgmapReport& report);

// After a failed build: `why` as the first sentence, then `more` (may be empty) as a paragraph,
// with mkgmap's errors and warnings as the details (or, when it printed none that are sorted,
// the last lines of `output`).
void reportFailed(Host& host, const std::string& why, const std::string& more,
                  const MkgmapReport& report, const std::string& output);

} // namespace gw
