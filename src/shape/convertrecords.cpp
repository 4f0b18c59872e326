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

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gw::conversion {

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

} // namespace gw::conversion
