#pragma once
// The KML document fr0.kml that shows a Polish map in Google Earth (or any KML viewer), the
// batch file run.bat that names it.

#include "common/host.h"
#include "platform/shell.h"
#include "polish/polish.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The header line of the document, without its line end. Its label style carries the colour
// "ff" followed by the last six digits of labelColour ("ff09F7DF").
std::string kmlHeader();

// The vertices of a point list as "lon,lat,0" tuples separated by one blank, written from the
// numbers; an area's longitudes are written 0.0000003 further east.
std::string kmlVertices(const PointList& points, bool area);

// The rings of an area grouped into polygons: a ring that lies inside an odd number of the
// other rings is a hole of the ring one level up that holds it; every other ring is an outer
// boundary. Indexes into the rings, in their order.
struct AreaPolygon {
    std::size_t outer = 0;
    std::vector<std::size_t> holes;
};
std::vector<AreaPolygon> areaPolygons(const std::vector<PointList>& rings);

// The geometry of one feature: `piece` is the text just behind a "POLYLINE]" or "POLYGON]"
// marker; only the feature's own section is read (up to its first line that begins with "["),
// and of it the Data lines of the lowest level, each one line or ring. A coordinate group that
// cannot be read is left out and described in `error` (when empty).
// Lines: one LineString, or a MultiGeometry of LineStrings for several Data lines.
std::string lineGeometry(std::string_view piece, std::string& error);
// Areas: every ring closed with its first vertex when its last differs; one Polygon with its
// holes as innerBoundaryIs, or a MultiGeometry of Polygons for several outer rings.
std::string areaGeometry(std::string_view piece, std::string& error);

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

// writeKmlFile: write the KML document of a Polish map text to kmlPath, replacing it. Reports
// through the host: "This file does not contain roads, rivers or areas.", and the first error
// of the run only. Shows "creating kml", the busy pointer and progress from 35 per cent.
KmlResult writeKmlFile(std::string_view text, const std::filesystem::path& kmlPath, Host& host);
// The same for a Polish file, read in blocks (the keys counted first): memory holds one block
// and one section whatever the file's size.
KmlResult writeKmlFileFromMap(const std::filesystem::path& mpPath,
                              const std::filesystem::path& kmlPath, Host& host);

// runKmlViewer: write run.bat (programFolder + "/fr0.kml" and CR LF) into the program's folder,
// wait for it (at most 10 seconds or until STOP), have the desktop open fr0.kml, and pause 3
// seconds.
void runKmlViewer(const std::filesystem::path& programFolder, Host& host, Shell& shell);

} // namespace gw
