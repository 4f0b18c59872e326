#include "common/numtext.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace gw {

namespace {

// Digits and decimal exponent of v rounded to `significant` digits: v = 0.d1d2d3... x 10^exp10.
struct Decimal {
    bool negative = false;
    std::string digits; // without trailing zeros; empty for zero
    int pointPos = 0;   // the point stands after this many digits (may be <= 0 or > size)
};

Decimal toDecimal(double v, int significant) {
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                             std::chars_format::scientific, significant - 1);
    std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    if (!s.empty() && s.front() == '-') {
        d.negative = true;
        s.remove_prefix(1);
    }
    auto e = s.find('e');
    int exp10 = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    for (char c : s.substr(0, e))
        if (c != '.')
            d.digits.push_back(c);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    d.pointPos = exp10 + 1;
    return d;
}

std::string plain(const Decimal& d) {
    if (d.digits.empty())
        return "0";
    std::string out;
    if (d.negative)
        out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    if (d.pointPos <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.pointPos), '0');
        out += d.digits;
    } else if (d.pointPos >= n) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.pointPos - n), '0');
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(d.pointPos));
        out.push_back('.');
        out.append(d.digits, static_cast<std::size_t>(d.pointPos));
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of s (after the sign), 0 when there is none.
std::size_t numberLength(std::string_view s, std::size_t i) {
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i - start;
}

bool parseLeading(std::string_view s, double& value) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t len = numberLength(s, i);
    if (len == 0) {
        value = 0;
        return false;
    }
    std::string_view num = s.substr(i, len);
    double v = 0;
    std::string tmp;
    if (num.front() == '.') { // from_chars wants a digit first
        tmp = "0";
        tmp += num;
        num = tmp;
    }
    auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    if (res.ec == std::errc::result_out_of_range)
        v = HUGE_VAL;
    value = negative ? -v : v;
    return true;
}

} // namespace

std::string generalNumber(double v) {
    if (!std::isfinite(v))
        return "0";
    return plain(toDecimal(v, 15));
}

std::string fixed5Text(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::string intPart, frac;
    auto dot = text.find('.');
    intPart = std::string(text.substr(0, dot));
    if (dot != std::string_view::npos)
        frac = std::string(text.substr(dot + 1));
    if (intPart.empty())
        intPart = "0";
    bool roundUp = frac.size() > 5 && frac[5] >= '5';
    frac.resize(5, '0');
    std::string digits = intPart + frac;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
                --i;
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    std::string ip = digits.substr(0, digits.size() - 5);
    std::size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    std::string out = ip + "." + digits.substr(digits.size() - 5);
    if (negative && out != "0.00000")
        out.insert(out.begin(), '-');
    return out;
}

std::string fixed5(double v) { return fixed5Text(generalNumber(v)); }

double leadingNumber(std::string_view text) {
    double v = 0;
    parseLeading(text, v);
    return v;
}

bool beginsWithNumber(std::string_view text) {
    double v = 0;
    return parseLeading(text, v);
}

std::string addCorrection(std::string_view text, double correction) {
    return generalNumber(leadingNumber(text) + correction);
}

std::string shortestSingle(float v) {
    if (v == 0 || !std::isfinite(v))
        return "0";
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), res.ptr);
}

std::string settingsNumber(float v) {
    std::string s = shortestSingle(v);
    std::string out = v < 0 ? "-" : " ";
    std::string_view body = s;
    if (!body.empty() && body.front() == '-')
        body.remove_prefix(1);
    if (body.size() > 1 && body[0] == '0' && body[1] == '.')
        body.remove_prefix(1);
    out += body;
    out += ' ';
    return out;
}

std::string settingsInteger(long v) {
    std::string out = v < 0 ? "" : " ";
    out += std::to_string(v);
    out += ' ';
    return out;
}

bool readSettingsNumber(std::string_view line, double& value) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(i);
    if (!parseLeading(rest, value))
        return false;
    // Only blanks may follow the number.
    std::size_t signLen = (rest.front() == '-' || rest.front() == '+') ? 1 : 0;
    std::size_t end = signLen + numberLength(rest, signLen);
    return rest.find_first_not_of(' ', end) == std::string_view::npos;
}

std::vector<std::string_view> splitView(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> out;
    if (sep.empty()) {
        out.push_back(text);
        return out;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + sep.size();
    }
}

std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    std::size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

} // namespace gw
