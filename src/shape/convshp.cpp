#include "shape/convshp.h"

#include "shape/converter.h"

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

namespace conversion {
namespace {

// Full width of the progress track (backprog) in twips; the bar starts at 20 twips.
constexpr double kTrackTwips = 1788;
} // namespace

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

} // namespace conversion

using conversion::Converter;
using conversion::Interrupted;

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
