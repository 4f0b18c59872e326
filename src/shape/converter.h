#pragma once
// The conversion of one shapefile into a Polish map, record by record: shapefileToPolish
// (convshp.h) drives it. convshp.cpp opens the file, chooses its coordinates, runs over the
// records and finishes; convertrecords.cpp writes each record's sections.

#include "common/correction.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "shape/convshp.h"
#include "shape/mergecut.h"
#include "shape/shapecrs.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw::conversion {

namespace fs = std::filesystem;

// The end of a conversion asked for by an interrupt: nothing is renamed into place.
struct Interrupted {};

// Longitude and latitude in degrees: what a Polish map holds.
bool inDegrees(double lon, double lat);

// A label in Windows-1252 on one line: CR, LF and NUL from the table become a blank, so text
// of the input never adds a line or a section to the map.
void appendLabel(std::string& out, std::string_view text);

class Converter {
public:
    Converter(ShapeState& shape, Host& host, Canvas& canvas, const Correction& corr,
              const std::vector<fs::path>& projPaths)
        : shape_(shape), host_(host), canvas_(canvas), corrLat_(leadingNumber(corr.lat)),
          corrLon_(leadingNumber(corr.lon)), projPaths_(projPaths) {}

    enum class Outcome {
        Ended,      // every record converted
        HeaderOnly, // shape type 0
        Refused,    // coordinates that cannot be converted: nothing written (refusal())
    };
    // Steps 5 to 11; throws gw::Error on a fault.
    Outcome run(const fs::path& shp, const fs::path& out);
    const std::string& refusal() const { return refusal_; }
    // Step 12, the closing of the shapefile and the output: what was written is renamed over
    // the old map. Throws WriteError when it cannot be.
    void finish();
    // After a write failure or an interrupt: the shapefile closed, the old map kept.
    void abandon();

    bool writePoint(long long k);
    bool writeShape(Colour colour, std::string_view tag, long long k,
                    const PresetRule* rule = nullptr);
    // A point of a preset table: one [POI] with the rule's type and the preset's label.
    bool writePresetPoint(long long k, const PresetRule& rule);

private:
    void progress(bool force);
    // text and CR LF into the map (the file, or the taker of the text).
    void putLine(std::string_view text) {
        if (shape_.textSink)
            shape_.textSink->line(text);
        else
            sink_->line(text);
    }
    // The coordinate system; false (with refusal_ set) when the file cannot be converted.
    bool chooseCoordinates(const fs::path& shp);
    // National Grid metres to longitude and latitude, in place, when the file is in them. With
    // `rings` (a polygon's part starts, then the number of points), the first point of a ring
    // that repeats its last point takes the last point's result instead of a projection of
    // its own (it is never written, only drawn).
    void toLonLat(XY* points, std::size_t n, long long k,
                  const std::vector<std::int32_t>* rings = nullptr);
    // grid_'s conversion of n points in place: n, or the index of the first not converted;
    // *offGrid: those outside the OSTN15 grid (exact datum).
    std::size_t project(XY* points, std::size_t n, std::size_t* offGrid) {
        return inverse_ ? inverse_->toLonLat(points, n)
                        : grid_->toLonLat(&points->x, &points->y, n, sizeof(XY), offGrid);
    }
    // The record filter of ShapeState: true when the record whose first point is p is kept.
    bool kept(const XY& p) const { return !shape_.keepRecord || shape_.keepRecord(p.x, p.y); }
    // The points of a polygon record to project, into scratch_; false when every point is.
    bool gatherRings(const XY* points, std::size_t n, const std::vector<std::int32_t>& rings);
    // The preset that recognises the table, if any, named on the status line.
    void choosePresetFor(const fs::path& shp, int type);
    void announceCoordinates(); // the coordinates' line when no preset's line will say it
    // A preset's line on the status line, after the coordinates' line when there is one.
    void presetStatus(const std::string& text);
    // Type, Label, Label2 and EndLevel lines of a preset record (each after CR LF).
    void appendPresetLines(long long k, const PresetRule& rule);
    // Read record k and leave it out (no preset rule matches it, or a "[none]" rule does).
    void skipRecord(long long k, int type);

    ShapeState& shape_;
    Host& host_;
    Canvas& canvas_;
    double corrLat_;
    double corrLon_;
    bool wgs84_ = false; // exact datum: the points are WGS84, the map says so in its first line
    const std::vector<fs::path>& projPaths_;
    std::unique_ptr<GridProjection> grid_;         // set for a file in National Grid metres
    std::unique_ptr<NationalGridInverse> inverse_; // grid_'s inverse without PROJ's pipeline
    OffGridTally offGrid_; // exact datum: the points on the OSTN15 grid and those outside it
    std::string refusal_;
    std::string coordStatus_;             // what the status line says about the coordinates
    const TablePreset* preset_ = nullptr; // the preset that recognised the table
    int theme_ = -1;                      // the class theme (setTypeTables's), -1 for none
    long long leftOut_ = 0;               // preset records that no rule matched
    long long notFeatures_ = 0;           // preset records a "[none]" rule leaves out
    std::unique_ptr<ShpReader> reader_;
    std::unique_ptr<AtomicFile> sink_; // none when the text goes to shape_.textSink
    std::string mapText_;
    std::vector<std::int32_t> parts_;
    std::vector<XY> points_;
    std::vector<XY> part_;
    std::vector<std::size_t> dataLines_; // where each part's Data line starts, then the end
    std::vector<XY> scratch_;            // the points of a record that are projected
    std::vector<std::size_t> where_;     // their places in the record
    std::vector<std::pair<std::size_t, std::size_t>> twins_; // ring firsts and their last points
    double lastPercent_ = -1;
    // For a taker of the text (ShapeState::textSink): the record's sections' group and, for
    // an area, its size as the taker would read it from the text (sized_ false: not known).
    int group_ = SectionCutter::kPoint;
    double size_ = 0;
    bool sized_ = false;
};

} // namespace gw::conversion
