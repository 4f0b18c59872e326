#pragma once
// The correction pass: every coordinate of a Polish map shifted by the values of the Lat and Lon
// boxes and written to the target file ("Apply Correction") or to tmp0.tmp and shown as KML
// ("Check Correction"), woodland and water sections retyped on the way.

#include "common/correction.h"
#include "common/host.h"
#include "platform/shell.h"
#include "polish/sectionstream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// The woodland type code from the woodland box's text: the four characters that begin one place
// before the first "x" ("Scrub (0x4f)" gives "0x4f"); "0x14" when there is no "x" or the text
// begins with it.
std::string woodlandType(std::string_view woodlandText);

// correctSection: one section (the text after its "[PO") rewritten, appended to out: "[PO", the
// head (retyped for "Woodland" and "Water"), and every coordinate group with the corrections added
// and written in the "0.00000" form.
// A coordinate that the correction took out of the range of degrees (beyond 90 degrees of
// latitude or 180 of longitude) although it was within it; the first one found.
struct RangeLeft {
    bool found = false;
    bool latitude = true;
    std::string before; // the coordinate's text in the section
    std::string after;  // as it would be written
};
void correctSection(std::string& out, std::string_view section, std::string_view woodlandType,
                    double latCorr, double lonCorr, RangeLeft* left = nullptr);
std::string correctSection(std::string_view section, std::string_view woodlandType, double latCorr,
                           double lonCorr);

enum class PassEnd { Refused, Done, Stopped, Failed };

// What is wrong with the Lat and Lon box texts (empty when nothing is): a correction that is
// not a finite number ("1e400") would write "0.00000" for every coordinate.
std::string correctionProblem(const Correction& boxes);

// The status line after STOP ended an applied pass: the target holds part of the map only.
inline std::string stoppedPassStatus(const std::string& target) {
    return "STOP: " + target + " is incomplete (it holds the sections written before STOP)";
}

// What is wrong with a target path before anything is written (empty when nothing is).
std::string targetProblem(const std::filesystem::path& target);

// writeCorrectedMap: writes piece 0 and every rewritten section, each followed by CR LF, into a
// temporary file beside the target (AtomicFile), renamed over the target when the pass ends
// (also when STOP ended it). STOP is honoured on every 20th section; the bar moves on the
// others. An interrupt (Host::interrupted) or a failure leaves the old target as it was and no
// temporary file; a correction that is not finite is refused before anything is written, and
// one that takes a coordinate out of the range of degrees (RangeLeft) when that section is
// reached, naming it. The result says what happened to the target: Done when it was replaced
// by the whole map (an interrupt or STOP that came after the last section changes nothing),
// Stopped when STOP cut the pass short (the target holds the sections written before it), and
// Failed when it was left as it was. The last look at the interrupt and the rename happen with
// the interrupting signals held, so an interrupt comes either before the decision or after it.
// The bar follows the bytes read. The source is read section by section (SectionStream); a
// source that is not read whole (it changed meanwhile) leaves the target as it was.
PassEnd writeCorrectedMap(std::string_view text, const std::filesystem::path& target,
                          std::string_view woodlandType, const Correction& boxes, Host& host);
PassEnd writeCorrectedMap(SectionStream& sections, const std::filesystem::path& target,
                          std::string_view woodlandType, const Correction& boxes, Host& host);

struct CorrectionPassInput {
    bool apply = false;
    std::optional<int> region; // the chosen region; none when no region is chosen
    std::optional<int> tile;   // the picked tile; none when no tile is picked
    std::string currentFile;   // the source
    std::string target;        // Text1 (Apply only)
    Correction boxes;          // the Lat and Lon box texts
    std::string woodlandText;  // the woodland box's text
    std::filesystem::path programFolder;
};

// The question asked before a map in WGS84 already (mapAlreadyInWgs84) is corrected.
std::string twiceQuestion(const std::string& map);

// runCorrectionPass: the selection and source checks, then the pass (a map in WGS84 already is
// corrected only when the user confirms twiceQuestion; Cancel gives Refused, nothing written); for
// a check the shifted map is written as fr0.kml and opened. addRecentFile (may be empty) puts the
// source on the recent list. Apply sets correctionApplied when the result is Done or Stopped; after
// Stopped the status line says that the target is incomplete (stoppedPassStatus). `sections`, when
// given, gets the number of sections the pass read from the source (0 when it did not run).
PassEnd runCorrectionPass(const CorrectionPassInput& in, Host& host, Shell& shell,
                          const std::function<void(const std::string&)>& addRecentFile,
                          std::uint64_t* sections = nullptr);

} // namespace gw
