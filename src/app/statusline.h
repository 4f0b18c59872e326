#pragma once
// The one status line every command of the window ends with: what it did, to which file, or
// that it stopped and left the file as it was. Numbers are written the same way everywhere:
// counts with thousands separators ("9,000"), corrections signed with five decimals
// ("+0.00052", "−0.00146").

#include "common/correction.h"

#include <cstdint>
#include <string>

namespace gw {

// 9000 -> "9,000".
std::string thousands(std::uint64_t n);

// A correction value: "+0.00052", "−0.00146" (a minus sign, U+2212), "0.00000" for none.
std::string signedCorrection(double value);

// The Lat and Lon box values added by a conversion ("" when both are zero or not added).
std::string correctionAdded(const Correction& boxes);

// STOP ended a command; `path` is the file it was writing or reading.
std::string stoppedStatus(const std::string& path, bool unchanged = true);

// Conversion of a shapefile into a map. `note` is what the conversion itself said (the
// coordinate system, the preset), appended when not empty.
std::string convertedStatus(const std::string& shp, const std::string& mp, const std::string& added,
                            const std::string& note);
// A conversion that failed after it began the map (the message says what became of it).
std::string convertFaultStatus(const std::string& shp, const std::string& mp);
std::string notConvertedStatus(const std::string& shp);

// Opening a map for the preview.
std::string openedStatus(const std::string& path, bool drawn);
std::string notOpenedStatus(const std::string& path);

// The correction pass: Apply writes the target, Check writes the KML shown in Google Earth.
// While it runs:
std::string checkingStatus(const std::string& source, const Correction& boxes);
std::string applyingStatus(const std::string& source, const std::string& target,
                           const Correction& boxes);
// At its end:
std::string appliedStatus(const std::string& target, std::uint64_t sections,
                          const Correction& boxes);
std::string checkedStatus(const std::string& source, std::uint64_t sections,
                          const Correction& boxes, const std::string& kml);
// A check whose KML was written but whose viewer did not start (`why`: the opener's error).
std::string checkedNotShownStatus(const std::string& source, std::uint64_t sections,
                                  const Correction& boxes, const std::string& kml,
                                  const std::string& why);
std::string notAppliedStatus(const std::string& target);
// Why a command is refused while a job runs (`what`: "the conversion"; empty: a command).
std::string busyStatus(const std::string& what);
std::string notCheckedStatus(const std::string& source);

} // namespace gw
