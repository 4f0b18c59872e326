/*
 * Pins the text forms of numbers by example. These are generalNumber's plain decimals,
 * fixed5Text's five decimals rounded half away from zero, and leadingNumber's reading of the
 * number a text begins with. The padded settings form and its reader are covered too, along with
 * the split, lowercase and trim helpers.
 */
#include "common/numtext.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(GeneralNumber, FormsAsWritten) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {51.5, "51.5"},
        {-0.25, "-0.25"},
        {0.5, "0.5"},
        {-1.23456 + 0.0000003, "-1.2345597"},
        {51.123456 + 0.0002, "51.123656"},
        {1e15, "1000000000000000"},
        {0.00001, "0.00001"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789.123456789, "123456789.123457"},
    };
    // The 1/3 and 123456789.123456789 cases show the text cut to 15 significant digits, with the
    // last digit rounded, while 1e15 is written without an exponent.
    for (const auto& c : cases)
        EXPECT_EQ(generalNumber(c.v), c.text) << c.v;
}

TEST(Fixed5, RoundsHalfAwayFromZero) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"51.123656", "51.12366"}, {"-1.5", "-1.50000"},       {"-1.2014", "-1.20140"},
        {"0", "0.00000"},          {"0.000005", "0.00001"},    {"-0.000004", "0.00000"},
        {"9.999995", "10.00000"},  {"-9.999995", "-10.00000"}, {"51.123455", "51.12346"},
        {".5", "0.50000"},
    };
    // A negative value that rounds to zero, as -0.000004 does, loses its minus sign. A text
    // starting with the point, such as .5, gains a leading 0.
    for (const auto& c : cases)
        EXPECT_EQ(fixed5Text(c.in), c.out) << c.in;
    EXPECT_EQ(fixed5(-1.2 - 0.0014), "-1.20140");
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    struct Case {
        const char* text;
        double v;
        bool found;
    } cases[] = {
        {"0.4\r\nmore text", 0.4, true},
        {"  -1.5e2x", -150, true},
        {".0002", 0.0002, true},
        {"-.0014 ", -0.0014, true},
        {"+3", 3, true},
        {"abc", 0, false},
        {"", 0, false},
        {"-", 0, false},
        {"1e", 1, true},
        {"12abc", 12, true},
        {"<html>", 0, false},
    };
    for (const auto& c : cases) {
        // Leading blanks and a sign are accepted, and reading stops at the first character that
        // cannot continue the number, so 1e gives 1 and 12abc gives 12. Texts with no leading
        // digit, such as abc or a lone minus, give 0 and are not numbers.
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.v) << c.text;
        EXPECT_EQ(beginsWithNumber(c.text), c.found) << c.text;
    }
}

TEST(AddCorrection, AddsInDoublePrecision) {
    EXPECT_EQ(fixed5Text(addCorrection("51.123456", 0.0002)), "51.12366");
    EXPECT_EQ(fixed5Text(addCorrection("-1.5", 0)), "-1.50000");
    // A text holding no number counts as 0, so the result is the correction alone.
    EXPECT_EQ(addCorrection("junk", 0.5), "0.5");
}

TEST(SettingsNumber, FormAndRoundTrip) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {0.3f, " .3 "},         {0.0002f, " .0002 "}, {-0.0014f, "-.0014 "}, {0.0f, " 0 "},
        {0.00037f, " .00037 "}, {56.0f, " 56 "},      {-0.004f, "-.004 "},   {1.5f, " 1.5 "},
    };
    for (const auto& c : cases) {
        // The settings form puts a space or a minus before the number, drops a leading zero and
        // ends with a space. Each case must read back to exactly the same float.
        EXPECT_EQ(settingsNumber(c.v), c.text) << c.v;
        double back = 0;
        ASSERT_TRUE(readSettingsNumber(c.text, back)) << c.text;
        EXPECT_EQ(static_cast<float>(back), c.v);
    }
    for (float v : {1e-7f, -3.3e-6f, 123456.7f, 1e-30f}) {
        double back = 0;
        ASSERT_TRUE(readSettingsNumber(settingsNumber(v), back)) << settingsNumber(v);
        EXPECT_EQ(static_cast<float>(back), v);
    }
    EXPECT_EQ(settingsInteger(-1), "-1 ");
    EXPECT_EQ(settingsInteger(56), " 56 ");
    double v = 0;
    EXPECT_FALSE(readSettingsNumber("abc", v));
    // Trailing characters other than blanks, and an empty text, are rejected, while an exponent
    // between blanks is accepted.
    EXPECT_FALSE(readSettingsNumber(" 12x ", v));
    EXPECT_FALSE(readSettingsNumber("", v));
    EXPECT_TRUE(readSettingsNumber(" 5E-05 ", v));
    EXPECT_DOUBLE_EQ(v, 5e-5);
}

TEST(ShortestSingle, PlainDecimals) {
    EXPECT_EQ(shortestSingle(0.0002f), "0.0002");
    EXPECT_EQ(shortestSingle(-0.0014f), "-0.0014");
    EXPECT_EQ(shortestSingle(0.0f), "0");
    EXPECT_EQ(shortestSingle(0.00037f), "0.00037");
}

TEST(TextHelpers, SplitLowerTrim) {
    auto parts = splitView("a,b,,c", ",");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[2], "");
    // Empty fields are kept, and splitting an empty text gives one empty part.
    EXPECT_EQ(splitView("", ",").size(), 1u);
    EXPECT_EQ(toLower("SU_ROAD.SHP"), "su_road.shp");
    EXPECT_EQ(trimBlanks("  11110000 "), "11110000");
}

} // namespace
} // namespace gw
