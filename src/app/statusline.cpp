/*
 * Builds the one-line status texts that the window's commands end with, by plain string
 * concatenation with no state kept between calls. Counts go through thousands and correction
 * values through signedCorrection, so every message shows them the same way. The correction-pass
 * messages share the private shifted helper for their count and Lat, Lon pair, and correctionAdded
 * gives convertedStatus its optional middle part.
 */
#include "app/statusline.h"

#include "common/numtext.h"

#include <cmath>

namespace gw {

// Inserts a comma before each digit whose count of remaining digits is a multiple of three. For
// 9000 the digits are "9000"; at index 1 three digits remain, giving "9,000", while 123 gets none.
// The reserve is an upper bound on the commas.
std::string thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string signedCorrection(double value) {
    // NaN and infinities take generalNumber's text, with no sign added.
    if (!std::isfinite(value))
        return generalNumber(value);
    std::string text = fixed5(std::fabs(value));
    // A magnitude whose text is "0.00000" is returned unsigned, so zero never shows with a plus or
    // a minus.
    if (text == "0.00000")
        return text;
    return (value < 0 ? "\u2212" : "+") + text;
}

std::string correctionAdded(const Correction& boxes) {
    const double lat = leadingNumber(boxes.lat);
    const double lon = leadingNumber(boxes.lon);
    // Compares the formatted texts rather than the numbers, so a box whose value prints as zero
    // counts as no correction. The empty result makes convertedStatus leave out its ": " part.
    if (signedCorrection(lat) == "0.00000" && signedCorrection(lon) == "0.00000")
        return {};
    return "Lat " + signedCorrection(lat) + " and Lon " + signedCorrection(lon) +
           " added to every coordinate";
}

std::string stoppedStatus(const std::string& path, bool unchanged) {
    return "Stopped: " + path + (unchanged ? " unchanged" : " partly drawn");
}

std::string convertedStatus(const std::string& shp, const std::string& mp, const std::string& added,
                            const std::string& note) {
    std::string text = "Converted " + shp + " to " + mp;
    if (!added.empty())
        text += ": " + added;
    if (!note.empty())
        text += "; " + note;
    return text;
}

std::string convertFaultStatus(const std::string& shp, const std::string& mp) {
    return "Failed: converting " + shp + " to " + mp + " (see the message)";
}

std::string notConvertedStatus(const std::string& shp) {
    return "Not converted: " + shp;
}

std::string openedStatus(const std::string& path, bool drawn) {
    return "Opened " + path + (drawn ? "" : ": nothing to draw");
}

std::string notOpenedStatus(const std::string& path) {
    return "Not opened: " + path;
}

namespace {
// Picks the singular for exactly one: "1 section shifted by ..." but "9,000 sections shifted by
// ...". As in the other correction messages, both box strings go through leadingNumber first.
std::string shifted(std::uint64_t sections, const Correction& boxes) {
    return thousands(sections) + (sections == 1 ? " section" : " sections") + " shifted by " +
           signedCorrection(leadingNumber(boxes.lat)) + ", " +
           signedCorrection(leadingNumber(boxes.lon));
}
} // namespace

std::string checkingStatus(const std::string& source, const Correction& boxes) {
    return "Checking " + source + ": shifting by " + signedCorrection(leadingNumber(boxes.lat)) +
           ", " + signedCorrection(leadingNumber(boxes.lon)) + " into a KML...";
}

std::string applyingStatus(const std::string& source, const std::string& target,
                           const Correction& boxes) {
    return "Applying to " + target + ": " + source + " shifted by " +
           signedCorrection(leadingNumber(boxes.lat)) + ", " +
           signedCorrection(leadingNumber(boxes.lon)) + "...";
}

std::string appliedStatus(const std::string& target, std::uint64_t sections,
                          const Correction& boxes) {
    return "Applied to " + target + ": " + shifted(sections, boxes);
}

std::string checkedStatus(const std::string& source, std::uint64_t sections,
                          const Correction& boxes, const std::string& kml) {
    return "Checked " + source + ": " + shifted(sections, boxes) + ", shown as " + kml;
}

std::string checkedNotShownStatus(const std::string& source, std::uint64_t sections,
                                  const Correction& boxes, const std::string& kml,
                                  const std::string& why) {
    return "Checked " + source + ": " + shifted(sections, boxes) + ", written to " + kml +
           " but not shown: " + why;
}

std::string busyStatus(const std::string& what) {
    // An empty what names no job, so the text falls back to "a command".
    return "Busy: " + (what.empty() ? std::string("a command") : what) +
           " is running; press STOP to stop it";
}

std::string notAppliedStatus(const std::string& target) {
    return "Not applied: " + target + " unchanged";
}

std::string notCheckedStatus(const std::string& source) {
    return "Not checked: " + source;
}

} // namespace gw
