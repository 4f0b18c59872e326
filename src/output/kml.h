#pragma once
// The KML document fr0.kml that shows a Polish map in Google Earth (or any KML viewer), the
// batch file run.bat that names it.

#include "common/host.h"
#include "platform/shell.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace gw {

// The header line of the document, without its line end. Its label style carries the colour
// "ff" followed by the last six digits of labcol ("ff09F7DF").
std::string getstart_kml();

// Vertex lists of one feature: `piece` is the text just behind a "POLYLINE]" or "POLYGON]"
// marker; only the feature's own section is read (up to its "[END]" or the next "[").
// A coordinate group that cannot be read is left out and described in `error` (when empty).
std::string lineVertices(std::string_view piece, std::string& error);
// Areas: the ring is closed with the first vertex only when its last vertex differs from it.
std::string areaVertices(std::string_view piece, std::string& error);

// Whole feature lines (without line end) around a vertex list.
std::string lineFeature(std::string_view vertices);
std::string areaFeature(std::string_view vertices);

// How many of n feature pieces are written: n x 0.6 rounded, halves to the even neighbour.
long kmlFeatureCount(long n);

struct KmlResult {
    bool written = false; // the document was written (header and closing lines)
    bool stopped = false; // STOP ended the feature loop
    bool failed = false;  // an error was reported
    bool lineMode = false;
    long pieces = 0;   // feature pieces found
    long features = 0; // feature lines written
};

// convgoog: write the KML document of a Polish map text to kmlPath, replacing it. Reports
// through the host: "This file does not contain roads, rivers or areas.", and the first error
// of the run only. Shows "creating kml", the busy pointer and progress from 35 per cent.
KmlResult convgoog(std::string_view text, const std::filesystem::path& kmlPath, Host& host);

// runGE: write run.bat (apppath + "/fr0.kml" and CR LF) into the program's folder, wait for
// it (at most 10 seconds or until STOP), have the desktop open fr0.kml, and pause 3 seconds.
void runGE(const std::filesystem::path& apppath, Host& host, Shell& shell);

} // namespace gw
