/*
 * Checks the status line's text helpers. thousands puts commas in counts. signedCorrection prints
 * a value at five decimals with "+" or a true minus sign, and no sign when the value shows as
 * zero. correctionAdded turns the two correction boxes into a phrase, or into nothing when both
 * show as zero. The status builders for each command combine these, and correctionAdded's phrase
 * is passed into convertedStatus.
 */
#include "app/statusline.h"

#include <gtest/gtest.h>

#include <limits>

namespace gw {
namespace {

TEST(StatusLine, ThousandsSeparators) {
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {999, "999"},
                 {1000, "1,000"},
                 {9000, "9,000"},
                 {123456, "123,456"},
                 {1234567, "1,234,567"},
                 {18446744073709551615ULL, "18,446,744,073,709,551,615"}};
    // The last case is the largest std::uint64_t: 20 digits grouped by six commas.
    for (const auto& c : cases)
        EXPECT_EQ(thousands(c.n), c.text) << c.n;
}

// Negative values use U+2212, not an ASCII hyphen. A value that rounds to zero, even from below
// such as -0.000001, prints "0.00000" with no sign.
TEST(StatusLine, SignedCorrections) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{0.00052, "+0.00052"}, {-0.00146, "\u22120.00146"},
                 {0, "0.00000"},        {-0.000001, "0.00000"},
                 {1.5, "+1.50000"},     {-12.345678, "\u221212.34568"}};
    for (const auto& c : cases)
        EXPECT_EQ(signedCorrection(c.v), c.text) << c.v;
    // Only the absence of a "+" is checked for infinity; the rest of its text is left open.
    EXPECT_EQ(signedCorrection(std::numeric_limits<double>::infinity()).find('+'),
              std::string::npos);
}

TEST(StatusLine, CorrectionAddedOnlyWhenNotZero) {
    // The arguments are the boxes' raw texts: empty boxes count as zero.
    EXPECT_EQ(correctionAdded({"0", "0"}), "");
    EXPECT_EQ(correctionAdded({"", ""}), "");
    // Both values round to zero at five decimals, so no phrase is made.
    EXPECT_EQ(correctionAdded({"0.000001", "-0"}), ""); // nothing shows at five decimals
    // A leading point with no zero is read as a number. Once either value is non-zero both are
    // shown, each signed by signedCorrection.
    EXPECT_EQ(correctionAdded({".00052", "-0.00146"}),
              "Lat +0.00052 and Lon \u22120.00146 added to every coordinate");
    EXPECT_EQ(correctionAdded({"0", "0.1"}),
              "Lat 0.00000 and Lon +0.10000 added to every coordinate");
}

// The same boxes feed several builders, so each line shows the shift in one form.
TEST(StatusLine, EveryCommandsLine) {
    const Correction boxes{"0.00052", "-0.00146"};
    const struct {
        std::string line;
        const char* expected;
    } cases[] = {
        {convertedStatus("/d/a.shp", "/p/a.mp", "", ""), "Converted /d/a.shp to /p/a.mp"},
        {convertedStatus("/d/a.shp", "/p/a.mp", correctionAdded(boxes), "OSGB36"),
         "Converted /d/a.shp to /p/a.mp: Lat +0.00052 and Lon \u22120.00146 added to every "
         "coordinate; OSGB36"},
        {convertFaultStatus("/d/a.shp", "/p/a.mp"),
         "Failed: converting /d/a.shp to /p/a.mp (see the message)"},
        {notConvertedStatus("/d/a.shp"), "Not converted: /d/a.shp"},
        {openedStatus("/m/x.mp", true), "Opened /m/x.mp"},
        {openedStatus("/m/x.mp", false), "Opened /m/x.mp: nothing to draw"},
        {notOpenedStatus("/m/x.mp"), "Not opened: /m/x.mp"},
        {appliedStatus("/t/target.mp", 9000, boxes),
         "Applied to /t/target.mp: 9,000 sections shifted by +0.00052, \u22120.00146"},
        {appliedStatus("/t/target.mp", 1, {"0", "0"}),
         "Applied to /t/target.mp: 1 section shifted by 0.00000, 0.00000"},
        {checkingStatus("/m/x.mp", boxes),
         "Checking /m/x.mp: shifting by +0.00052, \u22120.00146 into a KML..."},
        {applyingStatus("/m/x.mp", "/t/target.mp", boxes),
         "Applying to /t/target.mp: /m/x.mp shifted by +0.00052, \u22120.00146..."},
        {checkedStatus("/m/x.mp", 12, boxes, "/p/fr0.kml"),
         "Checked /m/x.mp: 12 sections shifted by +0.00052, \u22120.00146, shown as /p/fr0.kml"},
        {checkedNotShownStatus("/m/x.mp", 12, boxes, "/p/fr0.kml",
                               "no program is set up to open it"),
         "Checked /m/x.mp: 12 sections shifted by +0.00052, \u22120.00146, written to "
         "/p/fr0.kml but not shown: no program is set up to open it"},
        {busyStatus("the conversion"), "Busy: the conversion is running; press STOP to stop it"},
        {busyStatus(""), "Busy: a command is running; press STOP to stop it"},
        {notAppliedStatus("/t/target.mp"), "Not applied: /t/target.mp unchanged"},
        {notCheckedStatus("/m/x.mp"), "Not checked: /m/x.mp"},
        {stoppedStatus("/t/target.mp"), "Stopped: /t/target.mp unchanged"},
        {stoppedStatus("/m/x.mp", false), "Stopped: /m/x.mp partly drawn"},
    };
    // Each built line is compared whole, so a change in wording or punctuation in any builder
    // fails here.
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

} // namespace
} // namespace gw
