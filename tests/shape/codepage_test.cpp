// Code pages of attribute tables and the Windows-1252 labels of Polish files.

#include "shape/codepage.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Each .cpg text goes through codePageFromName, and the result is compared by codePageName, so a
// failure prints names rather than enum values. Bare numbers, the ANSI and OEM prefixes, a
// trailing carriage return and LDID numbers are all read. An unlisted name and the empty text both
// fall back to Cp1252.
TEST(CodePage, NamesOfCpgFiles) {
    struct Case {
        const char* text;
        CodePage cp;
    } cases[] = {
        {"UTF-8", CodePage::Utf8},
        {"utf8\r", CodePage::Utf8},
        {"1252", CodePage::Cp1252},
        {"ANSI 1252", CodePage::Cp1252},
        {"CP1252", CodePage::Cp1252},
        {"windows-1252", CodePage::Cp1252},
        {"ISO-8859-1", CodePage::Latin1},
        {"88591", CodePage::Latin1},
        {"ISO 88591", CodePage::Latin1},
        {"latin1", CodePage::Latin1},
        {"ISO-8859-15", CodePage::Iso8859_15},
        {"850", CodePage::Cp850},
        {"OEM 850", CodePage::Cp850},
        {"437", CodePage::Cp437},
        {"CP1251", CodePage::Cp1251},
        {"LDID/87", CodePage::Cp1252},
        {"LDID/2", CodePage::Cp850},
        {"LDID/1", CodePage::Cp437},
        {"LDID/201", CodePage::Cp1251},
        {"Shift_JIS", CodePage::Cp1252},
        {"", CodePage::Cp1252},
        {"65001", CodePage::Utf8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codePageName(codePageFromName(c.text)), codePageName(c.cp)) << c.text;
}

// toUtf8 reads one byte as one character of the given code page, so the same byte gives different
// characters under different code pages. In Latin1, 0x80 becomes code point 0x80 rather than the
// euro sign that 1252 gives. UTF-8 input passes through as it is.
TEST(CodePage, DecodesIntoUtf8) {
    EXPECT_EQ(toUtf8("Caf\xE9", CodePage::Cp1252), "Caf\xC3\xA9");
    EXPECT_EQ(toUtf8("\x80 \x9C", CodePage::Cp1252), "\xE2\x82\xAC \xC5\x93"); // euro, oe
    EXPECT_EQ(toUtf8("\x80", CodePage::Latin1), "\xC2\x80");
    EXPECT_EQ(toUtf8("Caf\x82", CodePage::Cp850), "Caf\xC3\xA9"); // e acute in 850
    EXPECT_EQ(toUtf8("\x9C", CodePage::Cp437), "\xC2\xA3");       // pound sign in 437
    EXPECT_EQ(toUtf8("\xC4\xEE\xEC", CodePage::Cp1251), "\xD0\x94\xD0\xBE\xD0\xBC");
    EXPECT_EQ(toUtf8("\xA4", CodePage::Iso8859_15), "\xE2\x82\xAC");
    EXPECT_EQ(toUtf8("Caf\xC3\xA9", CodePage::Utf8), "Caf\xC3\xA9");
    EXPECT_EQ(toUtf8("bad \xC3 x", CodePage::Utf8), "bad \xEF\xBF\xBD x"); // broken: U+FFFD
}

// A character that 1252 lacks becomes one question mark however many bytes it takes, so the
// three-byte and four-byte characters below give two marks between them.
TEST(CodePage, EncodesLabelsAsWindows1252WithQuestionMarks) {
    EXPECT_EQ(utf8To1252("Llyn Br\xC3\xA2n"), "Llyn Br\xE2n");
    EXPECT_EQ(utf8To1252("\xE2\x82\xAC 5"), "\x80 5");
    EXPECT_EQ(utf8To1252("\xD0\x94om"), "?om");                  // Cyrillic De: not in 1252
    EXPECT_EQ(utf8To1252("\xE6\x97\xA5\xF0\x9F\x98\x80"), "??"); // CJK, emoji
    EXPECT_EQ(utf8To1252("a\xC3"), "a?");                        // broken UTF-8
    // Every byte of 1252 survives the round trip, the undefined ones included.
    std::string all;
    // The loop starts at 1, so byte 0 is not part of the round trip.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(utf8To1252(toUtf8(all, CodePage::Cp1252)), all);
}

TEST(CodePage, CountsCharacters) {
    // This counts characters, not bytes: these five bytes hold four characters.
    EXPECT_EQ(utf8Length("Caf\xC3\xA9"), 4u);
    EXPECT_EQ(utf8Length(""), 0u);
}

} // namespace
} // namespace gw
