#pragma once
// The number and text forms shared by every file the program reads and writes.
// All of them are locale-free: "." is the decimal point whatever the user's settings.

#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The general number form: up to 15 significant digits, no trailing zeros, "." as decimal
// point, a "0" before the point below 1 ("0.5", "-1.2345597", "51.5", "0").
std::string generalNumber(double v);

// The "0.00000" form: at least one digit before the point, exactly five after it, rounded
// half away from zero on the decimal digits of the general number form.
std::string fixed5(double v);
// The same, for a text already in the general number form (it is rounded as written).
std::string fixed5Text(std::string_view decimal);

// Fast forms for long runs (millions of coordinates), byte for byte the same as the
// compositions they stand for; they append to `out` and allocate nothing of their own.
// appendGeneralNumber: out += generalNumber(v).
void appendGeneralNumber(std::string& out, double v);
// appendFixed5Corrected: out += fixed5Text(addCorrection(generalNumber(v), correction)), a
// coordinate of a Polish file written from a binary value plus a correction box value.
void appendFixed5Corrected(std::string& out, double v, double correction);
// The same, and in `value` the double its text reads back as (leadingNumber of it: the count
// of 10^-5 units over 10^5, with the text's sign) when the text came the fast way; false (value
// untouched) when it came another way.
bool appendFixed5CorrectedRead(std::string& out, double v, double correction, double& value);
// The same through the exact 15-digit route only (what appendFixed5Corrected falls back to near
// a half-way point; the reference the fast route is checked against).
void appendFixed5CorrectedExact(std::string& out, double v, double correction);
// appendFixed5CorrectedText: out += fixed5Text(addCorrection(text, correction)), a coordinate
// text of a Polish file shifted by a correction.
void appendFixed5CorrectedText(std::string& out, std::string_view text, double correction);

// The number a text begins with: leading blanks skipped, an optional sign, digits, an optional
// decimal point with digits and an optional exponent ("E" or "e", a sign and digits). Reading
// stops at the first character that cannot continue the number; no number gives 0.
double leadingNumber(std::string_view text);
// True when the text begins (after blanks) with a number.
bool beginsWithNumber(std::string_view text);

// latPlusCorrection / lonPlusCorrection: the number a text begins with plus a correction, in the
// general number form.
std::string addCorrection(std::string_view text, double correction);

// Shortest decimal text of a single-precision value that reads back to the same value,
// in plain decimals ("0.0002", "-0.0014", "0", "0.00037").
std::string shortestSingle(float v);

// The settings file's number form: shortest text, no "0" before the point below 1, a blank in
// front of a non-negative value and a blank after every value (" .3 ", "-.0014 ", " 0 ").
std::string settingsNumber(float v);
std::string settingsInteger(long v); // " 56 ", "-1 "

// The value a settings file line holds, when it holds a number; false otherwise.
bool readSettingsNumber(std::string_view line, double& value);

// Text helpers.
std::vector<std::string_view> splitView(std::string_view text, std::string_view sep);
std::string toLower(std::string_view text);
inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
std::string_view trimBlanks(std::string_view text);

} // namespace gw
