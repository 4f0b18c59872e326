#include "shape/convshp.h"

#include "common/error.h"
#include "common/filename.h"
#include "common/garmincolours.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "shape/codepage.h"
#include "shape/mergecut.h"
#include "shape/polygonrings.h"
#include "shape/shapecrs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace gw {

namespace fs = std::filesystem;

std::string polishHeader() {
    static const char* const kLines[] = {
        "[IMG ID]",      "id=31396614",   "Name=Moxel",    "Preprocess=F",
        "TreMargin=0#",  "POIIndex=N",    "POIZipFirst=N",
        "CodePage=1252", // labels are written in Windows-1252
        "Levels=2",      "Level0=24",     "Level1=22",     "Zoom0=0",
        "Zoom1=1",       "Transparent=Y", "[END-IMG ID]",
    };
    std::string out;
    for (const char* line : kLines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string latPlusCorrection(std::string_view text, const Correction& corr) {
    return addCorrection(text, leadingNumber(corr.lat));
}

std::string lonPlusCorrection(std::string_view text, const Correction& corr) {
    return addCorrection(text, leadingNumber(corr.lon));
}

namespace {

// Full width of the progress track (backprog) in twips; the bar starts at 20 twips.
constexpr double kTrackTwips = 1788;

// The end of a conversion asked for by an interrupt: nothing is renamed into place.
struct Interrupted {};

// Longitude and latitude in degrees: what a Polish map holds.
bool inDegrees(double lon, double lat) {
    return std::fabs(lon) <= 180.0 && std::fabs(lat) <= 90.0;
}

// A label in Windows-1252 on one line: CR, LF and NUL from the table become a blank, so text
// of the input never adds a line or a section to the map.
void appendLabel(std::string& out, std::string_view text) {
    const std::size_t from = out.size();
    appendAs1252(out, text);
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n' || out[i] == '\0')
            out[i] = ' ';
}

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

void Converter::progress(bool force) {
    const double len2 = 2.0 * shape_.shpHeader.fileLength;
    if (len2 <= 0)
        return;
    const double percent = 100.0 * static_cast<double>(reader_->filePosition() - 100) / len2;
    if (force || std::fabs(percent - lastPercent_) >= 0.5) {
        host_.setProgress(percent);
        lastPercent_ = percent;
    }
}

bool Converter::chooseCoordinates(const fs::path& shp) {
    ShapeCoordinates coords =
        shapeCoordinates(shp.string(), shape_.shpHeader.box, projPaths_, shape_.exactDatum);
    if (coords.kind == ShapeCoordinates::Kind::Refused) {
        refusal_ = coords.refusal;
        return false;
    }
    if (coords.kind == ShapeCoordinates::Kind::NationalGrid) {
        // The box of the fit and the readout, in longitude and latitude like the points.
        BBox& b = shape_.shpHeader.box;
        if (!coords.projection->boxToLonLat(b.xmin, b.ymin, b.xmax, b.ymax)) {
            refusal_ = fileMessage(shp, "the bounding box in the header cannot be converted from "
                                        "British National Grid metres. No map was written.");
            return false;
        }
        grid_ = std::move(coords.projection);
        inverse_ = std::move(coords.inverse);
        if (coords.wgs84) {
            wgs84_ = true;
            corrLat_ = 0; // the datum is in the points already
            corrLon_ = 0;
        }
    }
    const BBox& b = shape_.shpHeader.box;
    if (shape_.shpHeader.shapeType != 0 && boxBeyondDegrees(b)) {
        refusal_ = fileMessage(
            shp, "the bounding box (" + generalNumber(b.xmin) + ", " + generalNumber(b.ymin) +
                     " to " + generalNumber(b.xmax) + ", " + generalNumber(b.ymax) +
                     ") is not longitude and latitude in degrees. Put the .prj of its "
                     "coordinate system beside the shapefile. No map was written.");
        return false;
    }
    coordStatus_ = coords.status;
    // With presets on, the line waits for the preset's name (announceCoordinates), so that a
    // console shows one line, not the same one twice.
    if (!coords.status.empty() && !shape_.presets)
        host_.status(coords.status);
    return true;
}

void Converter::announceCoordinates() {
    if (shape_.presets && !coordStatus_.empty())
        host_.status(coordStatus_);
}

void Converter::presetStatus(const std::string& text) {
    host_.status(coordStatus_.empty() ? text : coordStatus_ + "; " + text);
}

void Converter::choosePresetFor(const fs::path& shp, int type) {
    preset_ = nullptr;
    PresetChoice choice;
    if (shape_.presets && (type == 1 || type == 3 || type == 5))
        choice = choosePresetForFile(*shape_.presets, shp, shape_.table, type);
    preset_ = choice.preset;
    shape_.preset = preset_;
    if (!preset_ && !choice.unknownTheme.empty()) {
        // An Ordnance Survey table of a theme no preset is for: said, and converted by its
        // classes, never by the table of another theme.
        presetStatus("No preset is for the theme " + choice.unknownTheme + " of " +
                     shp.filename().string() + "; converted by its classes");
        return;
    }
    if (!preset_) {
        announceCoordinates();
        return;
    }
    presetStatus("Preset: " + preset_->name());
}

void Converter::appendPresetLines(long long k, const PresetRule& rule) {
    const int row = static_cast<int>(k);
    mapText_ += "\r\nType=";
    mapText_ += garminTypeText(preset_->kind, rule.type);
    mapText_ += "\r\nLabel=";
    const std::string label = preset_->labelFor(shape_.table, row, 1, &rule);
    appendLabel(mapText_, label);
    const std::string label2 = preset_->labelFor(shape_.table, row, 2, &rule);
    if (!label2.empty() && label2 != label) {
        mapText_ += "\r\nLabel2=";
        appendLabel(mapText_, label2);
    }
    if (rule.endLevel >= 0) {
        mapText_ += "\r\nEndLevel=";
        mapText_ += std::to_string(rule.endLevel);
    }
}

void Converter::skipRecord(long long k, int type) {
    if (type == 1) {
        XY p;
        reader_->readPoint(k, p);
    } else {
        reader_->readPoly(k, parts_, points_);
    }
}

bool Converter::gatherRings(const XY* points, std::size_t n,
                            const std::vector<std::int32_t>& rings) {
    scratch_.clear();
    where_.clear();
    twins_.clear();
    std::size_t next = 0; // points before the first ring are projected too (never written)
    for (std::size_t p = 0; p + 1 < rings.size(); ++p) {
        const auto first = static_cast<std::size_t>(rings[p]);
        const auto last = static_cast<std::size_t>(rings[p + 1]);
        if (last >= first + 2 && std::memcmp(&points[first], &points[last - 1], sizeof(XY)) == 0) {
            for (; next < first; ++next)
                where_.push_back(next);
            twins_.push_back({first, last - 1});
            next = first + 1;
        }
    }
    if (twins_.empty())
        return false;
    for (; next < n; ++next)
        where_.push_back(next);
    for (std::size_t i : where_)
        scratch_.push_back(points[i]);
    return true;
}

void Converter::toLonLat(XY* points, std::size_t n, long long k,
                         const std::vector<std::int32_t>* rings) {
    if (grid_ && n > 0) {
        std::size_t bad = n;
        std::size_t projected = n;
        std::size_t offGrid = 0;
        if (rings && gatherRings(points, n, *rings)) {
            // One call for the points that need it, then back into place; PROJ marks a point it
            // cannot convert, so the first such point in record order is found afterwards.
            projected = scratch_.size();
            if (!scratch_.empty())
                project(scratch_.data(), scratch_.size(), &offGrid);
            for (std::size_t i = 0; i < where_.size(); ++i)
                points[where_[i]] = scratch_[i];
            for (const auto& [first, last] : twins_)
                points[first] = points[last];
            for (std::size_t i = 0; i < n && bad == n; ++i)
                if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
                    bad = i;
        } else {
            bad = project(points, n, &offGrid);
        }
        if (wgs84_)
            offGrid_.add(k + 1, projected, offGrid);
        if (bad != n)
            throw Error(fileMessage(reader_->path(),
                                    "record " + std::to_string(k + 1) + ": point " +
                                        std::to_string(bad + 1) +
                                        " cannot be converted from British National Grid metres"));
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!inDegrees(points[i].x, points[i].y))
            throw Error(fileMessage(reader_->path(),
                                    "record " + std::to_string(k + 1) + ": point " +
                                        std::to_string(i + 1) + " (" + generalNumber(points[i].x) +
                                        ", " + generalNumber(points[i].y) +
                                        ") is not longitude and latitude in degrees"));
}

Converter::Outcome Converter::run(const fs::path& shp, const fs::path& out) {
    // 5. The shapefile and its header, and the system its coordinates are in.
    reader_ = std::make_unique<ShpReader>(shp);
    shape_.shpHeader = reader_->readHeader();
    const int type = shape_.shpHeader.shapeType;
    if (!chooseCoordinates(shp))
        return Outcome::Refused;

    // 6. The preview, fitted to the header's box.
    canvas_.clear();
    shape_.view.fitView(shape_.shpHeader.box, canvas_);

    // 7, 8. A fresh output file with the header and its empty line: a temporary file beside
    // the old map, renamed over it at the end, so the old map stays whole until then.
    // The preset (10, below) is chosen first: a map of preset tables has their levels.
    if (type != 0)
        choosePresetFor(shp, type);
    if (!shape_.textSink)
        sink_ = std::make_unique<AtomicFile>(out);
    if (wgs84_)
        putLine(kWgs84MapComment);
    putLine(preset_ ? presetMapHeader() : polishHeader());
    mapText_.clear();
    host_.setProgress(100.0 * 20.0 / kTrackTwips);

    // 9. Shape type 0: the header only.
    if (type == 0) {
        announceCoordinates();
        shape_.view.viewSet = 0;
        reader_->close();
        if (sink_)
            sink_->commit();
        return Outcome::HeaderOnly;
    }

    // 10. The preset that recognises the table (chosen above), else the theme of polyline and
    // polygon files.
    if (!preset_ && (type == 3 || type == 5))
        theme_ = chooseTheme(shape_);

    // 11. One section per record, each appended whole.
    for (long long k = 0; reader_->more(); ++k) {
        const PresetRule* rule = preset_ && k < shape_.table.rowCount()
                                     ? preset_->ruleFor(shape_.table, static_cast<int>(k))
                                     : nullptr;
        // A rule without a colour of its own is drawn in its Garmin type's, as a Polish preview
        // of the map draws it.
        Colour colour = rule && rule->hasColour ? rule->colour : 0;
        if (rule && !rule->hasColour && (type == 3 || type == 5))
            colour = garminColour(type == 3 ? GarminKind::Line : GarminKind::Area, rule->type);
        bool any;
        if (preset_ && (!rule || rule->leaveOut)) { // a preset is only chosen for 1, 3 and 5
            skipRecord(k, type);
            ++(rule ? notFeatures_ : leftOut_); // "[none]": not a map feature, counted apart
            any = false;
        } else if (type == 1) {
            any = rule ? writePresetPoint(k, *rule) : writePoint(k);
        } else if (type == 3 || type == 5) {
            any = writeShape(colour, shapeTypeNames[static_cast<std::size_t>(type)], k, rule);
        } else {
            throw Error(fileMessage(shp, "record " + std::to_string(k + 1) + ": shape type " +
                                             std::to_string(type) +
                                             " cannot be converted (only points, polylines "
                                             "and polygons: types 1, 3 and 5)"));
        }
        progress(false);
        if (any && shape_.textSink && (group_ != SectionCutter::kArea || sized_))
            shape_.textSink->sections(mapText_, group_, size_);
        else if (any)
            putLine(mapText_);
        mapText_.clear();
        if (host_.interrupted())
            throw Interrupted{};
    }
    if (offGrid_.noneOnGrid()) { // the exact datum outside its grid: nothing written
        refusal_ = offGridRefusal(shp.string());
        canvas_.clear();
        return Outcome::Refused;
    }
    progress(true);
    std::string said; // what the end of the conversion adds to the status line
    if (leftOut_ > 0 || notFeatures_ > 0) {
        said = "Preset: " + preset_->name();
        if (leftOut_ > 0)
            said += "; " + std::to_string(leftOut_) + (leftOut_ == 1 ? " record" : " records") +
                    " matched no rule of the preset and " + (leftOut_ == 1 ? "was" : "were") +
                    " left out";
        if (notFeatures_ > 0)
            said += "; " + std::to_string(notFeatures_) +
                    (notFeatures_ == 1 ? " record is" : " records are") +
                    " not a map feature (the preset leaves them out)";
    }
    const std::string offGrid = offGrid_.note();
    if (!offGrid.empty())
        said += (said.empty() ? "" : "; ") + offGrid;
    if (!said.empty())
        presetStatus(said);
    return Outcome::Ended;
}

void Converter::finish() {
    if (reader_)
        reader_->close();
    if (sink_ && sink_->isOpen())
        sink_->commit();
}

void Converter::abandon() {
    if (reader_)
        reader_->close();
    if (sink_)
        sink_->discard();
}

bool Converter::writePoint(long long k) {
    XY p;
    if (!reader_->readPoint(k, p) || !kept(p))
        return false; // a null shape has nothing to write
    toLonLat(&p, 1, k);
    group_ = SectionCutter::kPoint;
    for (const char* level : {"Data2=(", "Data1=(", "Data0=("}) {
        mapText_ += "[POI]\r\nType=0x2f00\r\n";
        mapText_ += level;
        appendGeneralNumber(mapText_, p.y);
        mapText_ += ',';
        appendGeneralNumber(mapText_, p.x);
        mapText_ += ")\r\n[END]\r\n";
    }
    mapText_.resize(mapText_.size() - 2); // the third section ends without CR LF
    shape_.view.drawPoint(canvas_, p);
    return true;
}

bool Converter::writePresetPoint(long long k, const PresetRule& rule) {
    XY p;
    if (!reader_->readPoint(k, p) || !kept(p))
        return false; // a null shape has nothing to write
    toLonLat(&p, 1, k);
    group_ = SectionCutter::kPoint;
    mapText_ += "[POI]";
    appendPresetLines(k, rule);
    mapText_ += "\r\nData0=(";
    appendFixed5Corrected(mapText_, p.y, corrLat_);
    mapText_ += ',';
    appendFixed5Corrected(mapText_, p.x, corrLon_);
    mapText_ += ")\r\n[END]";
    shape_.view.drawPoint(canvas_, p);
    return true;
}

bool Converter::writeShape(Colour colour, std::string_view tag, long long k,
                           const PresetRule* rule) {
    if (!reader_->readPoly(k, parts_, points_) || (!points_.empty() && !kept(points_[0])))
        return false; // a null shape has nothing to write
    toLonLat(points_.data(), points_.size(), k, tag == "POLYGON" ? &parts_ : nullptr);

    const std::size_t sectionStart = mapText_.size();
    mapText_ += '[';
    mapText_ += tag;
    mapText_ += ']';
    if (rule) {
        appendPresetLines(k, *rule);
    } else {
        // The record's class, read again from its table row (none beyond the table).
        const std::string_view cls = k < shape_.table.rowCount() && shape_.table.fieldCount() > 1
                                         ? shape_.table.cell(static_cast<int>(k), 1)
                                         : std::string_view();
        std::string_view type;
        typeOfRecord(shape_, theme_, static_cast<std::size_t>(k) + 1, cls, type, colour);
        mapText_ += "\r\nType=0x";
        mapText_ += type;
        mapText_ += "\r\nLabel=";
        appendLabel(mapText_, cls);
    }

    // Every part its own "Data0=" line, in part order; a part without pairs (a polygon part of
    // one point) writes none, and a record without any pairs one empty "Data0=" line.
    const bool polyline = tag == "POLYLINE";
    const std::size_t numParts = parts_.size() - 1;
    const std::size_t linesStart = mapText_.size();
    bool anyLine = false;
    dataLines_.assign(numParts + 1, 0);
    // A taker of the text gets a one-ring polygon's size with it: its Data line's ring, from
    // the numbers as written (several rings may become several sections: it reads those).
    group_ = polyline ? SectionCutter::kLine : SectionCutter::kArea;
    sized_ = shape_.textSink && !polyline && numParts <= 1;
    RingSize ring;
    for (std::size_t p = 0; p < numParts; ++p) {
        const auto first = static_cast<std::size_t>(parts_[p]);
        const auto last = static_cast<std::size_t>(parts_[p + 1]);
        const std::size_t from = polyline ? first : first + 1;
        dataLines_[p] = mapText_.size();
        if (from < last) {
            mapText_ += "\r\nData0=";
            anyLine = true;
        }
        if (sized_) {
            for (std::size_t j = from; j < last; ++j) {
                double lat = 0, lon = 0;
                mapText_ += '(';
                sized_ = appendFixed5CorrectedRead(mapText_, points_[j].y, corrLat_, lat) && sized_;
                mapText_ += ',';
                sized_ = appendFixed5CorrectedRead(mapText_, points_[j].x, corrLon_, lon) && sized_;
                mapText_ += "),";
                ring.add(lat, lon);
            }
        } else {
            for (std::size_t j = from; j < last; ++j) {
                mapText_ += '(';
                appendFixed5Corrected(mapText_, points_[j].y, corrLat_);
                mapText_ += ',';
                appendFixed5Corrected(mapText_, points_[j].x, corrLon_);
                mapText_ += "),";
            }
        }
        if (from < last)
            mapText_.pop_back(); // the last pair's ","
        dataLines_[p + 1] = mapText_.size();
        if (!canvas_.drawsAnything())
            continue;
        part_.assign(points_.begin() + static_cast<std::ptrdiff_t>(first),
                     points_.begin() + static_cast<std::ptrdiff_t>(last));
        if (polyline)
            shape_.view.drawPolylinePart(canvas_, part_, colour);
        else
            shape_.view.drawPolygonRing(canvas_, part_, colour);
    }
    if (!anyLine)
        mapText_ += "\r\nData0=";
    mapText_ += "\r\n[END]";
    if (sized_) { // as the cutter sums it: 0 plus the ring; a size that is no number is 0
        size_ = 0;
        size_ += ring.value();
        if (!(size_ >= 0))
            size_ = 0;
    }
    if (!polyline && numParts > 1)
        splitOuterRings(mapText_, sectionStart, linesStart, dataLines_, points_.data(), parts_);
    return true;
}

} // namespace

bool shapefileToPolish(AppState& state, ShapeState& shape, Host& host, Canvas& canvas,
                       const Correction& corr, const fs::path& outDir,
                       const std::vector<fs::path>& projPaths) {
    // The type and colour tables are setTypeTables's alone: the conversion takes each record's type
    // from its class as it goes.
    shape.typeCodes.clear();
    shape.typeColours.clear();
    shape.preset = nullptr;
    shape.abandoned = false;

    // 1, 2. The attribute table, and the name test.
    readAttributeTable(state, shape, host);
    if (!contains(state.currentFile, ".shp")) {
        host.message("Not a valid shp");
        return false;
    }

    // 3, 4.
    const fs::path out = outDir / (baseName(state.currentFile) + ".mp");
    host.showProgressBar(true);
    host.setProgress(0);
    host.activity("Creating mp", true);
    host.status(""); // the status line tells about this conversion only
    canvas.clear();

    if (!std::isfinite(leadingNumber(corr.lat)) || !std::isfinite(leadingNumber(corr.lon))) {
        host.message(fileMessage(state.currentFile,
                                 "the correction is not a finite number (Lat: " + corr.lat +
                                     ", Lon: " + corr.lon + "). No map was written."));
        host.showProgressBar(false);
        host.activity("Creating mp", false);
        return false;
    }

    Converter conv(shape, host, canvas, corr, projPaths);
    bool ended = true;
    bool keepOld = false; // a write failure or an interrupt: the old map stays as it was
    try {
        switch (conv.run(fs::path(state.currentFile), out)) {
        case Converter::Outcome::Ended:
            break;
        case Converter::Outcome::HeaderOnly:
            return true; // shape type 0: header only, no finishing steps
        case Converter::Outcome::Refused:
            // Nothing written: the view is not fitted and currentFile stays as it was.
            conv.abandon();
            host.message(conv.refusal());
            shape.view.viewSet = 0;
            host.showProgressBar(false);
            host.activity("Creating mp", false);
            return false;
        }
    } catch (const Interrupted&) {
        host.message(fileMessage(out, "interrupted; the old map (if any) was not changed."));
        ended = false;
        keepOld = true;
    } catch (const WriteError& e) {
        host.message(std::string(e.what()) + "\nThe old map (if any) was not changed.");
        ended = false;
        keepOld = true;
    } catch (const std::exception& e) {
        // A fault in the input: the header and the whole records before it are kept.
        host.message(std::string(e.what()) + "\n" +
                     fileMessage(out, "the map is incomplete: it holds the records before this "
                                      "fault."));
        ended = false;
    }

    // 12. Finishing steps.
    try {
        if (keepOld)
            conv.abandon();
        else
            conv.finish();
    } catch (const std::exception& e) {
        if (ended)
            host.message(std::string(e.what()) + "\nThe old map (if any) was not changed.");
        ended = false;
        keepOld = true;
    }
    shape.abandoned = keepOld;
    shape.view.viewSet = 1;
    host.showProgressBar(false);
    host.activity("Creating mp", false);
    state.currentFile = out.string();
    return ended;
}

} // namespace gw
