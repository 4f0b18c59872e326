#include "common/numtext.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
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
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific,
                             significant - 1);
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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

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

std::string fixed5(double v) {
    return fixed5Text(generalNumber(v));
}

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

// ---- Fast forms for long runs ----
//
// A finite non-zero |v| between 1e-8 and 1e15 is rounded to 15 significant digits in integer
// arithmetic: x = |v| * 10^k is formed in double precision and its exact residual taken with a
// fused multiply-add, so the rounding decision is made on the exact product. Only a product
// within a hair of a half-way point (where the tie rule of the slow form decides) and values
// outside that range take the slow form.

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kPow10Int[] = {1ULL,
                                       10ULL,
                                       100ULL,
                                       1000ULL,
                                       10000ULL,
                                       100000ULL,
                                       1000000ULL,
                                       10000000ULL,
                                       100000000ULL,
                                       1000000000ULL,
                                       10000000000ULL,
                                       100000000000ULL,
                                       1000000000000ULL,
                                       10000000000000ULL,
                                       100000000000000ULL,
                                       1000000000000000ULL,
                                       10000000000000000ULL,
                                       100000000000000000ULL,
                                       1000000000000000000ULL};

// |v| = n / 10^k with 10^14 <= n < 10^15 (15 significant digits, rounded as the general number
// form rounds). False when the fast way cannot decide.
bool digits15(double a, std::uint64_t& n, int& k) {
    if (!(a >= 1e-8 && a < 1e15))
        return false;
    // First guess of the decimal exponent from the binary one; corrected below.
    int e10 = static_cast<int>(std::floor((std::ilogb(a)) * 0.30102999566398120));
    k = 14 - e10;
    for (int tries = 0; tries < 4; ++tries) {
        if (k < 0 || k > 22)
            return false;
        const double p = kPow10[k];
        const double x = a * p;
        const double err = std::fma(a, p, -x); // a * p == x + err exactly
        if (x < 1e14 || (x == 1e14 && err < 0)) {
            ++k;
            continue;
        }
        if (x > 1e15 || (x == 1e15 && err >= 0)) {
            --k;
            continue;
        }
        const double fl = std::floor(x);
        const double r = (x - fl) + err; // exact part above fl, in (-0.07, 1.07)
        if (std::fabs(r - 0.5) < 1e-6)
            return false; // close to a tie: leave it to the exact slow form
        n = static_cast<std::uint64_t>(fl) + (r > 0.5 ? 1 : 0);
        if (n >= kPow10Int[15]) {
            n /= 10;
            --k;
            if (k < 0)
                return false;
        }
        return true;
    }
    return false;
}

// Decimal digits of n (n > 0), most significant first, into buf; returns their count.
int toDigits(std::uint64_t n, char* buf) {
    char tmp[24];
    int len = 0;
    while (n > 0) {
        tmp[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    for (int i = 0; i < len; ++i)
        buf[i] = tmp[len - 1 - i];
    return len;
}

// General number form of (negative, n / 10^k), n with 15 digits.
void appendGeneral15(std::string& out, bool negative, std::uint64_t n, int k) {
    char d[24];
    int len = toDigits(n, d); // 15
    int pointPos = len - k;
    while (len > 0 && d[len - 1] == '0')
        --len;
    if (negative)
        out.push_back('-');
    if (pointPos <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-pointPos), '0');
        out.append(d, static_cast<std::size_t>(len));
    } else if (pointPos >= len) {
        out.append(d, static_cast<std::size_t>(len));
        out.append(static_cast<std::size_t>(pointPos - len), '0');
    } else {
        out.append(d, static_cast<std::size_t>(pointPos));
        out.push_back('.');
        out.append(d + pointPos, static_cast<std::size_t>(len - pointPos));
    }
}

// "0.00000" form of q / 10^5 (q >= 0), with a "-" in front when negative and q is not 0.
void appendUnits5(std::string& out, bool negative, std::uint64_t q) {
    // Written from the end into a buffer, then appended at once.
    char buf[32];
    char* const end = buf + sizeof buf;
    char* p = end;
    auto frac = static_cast<std::uint32_t>(q % 100000);
    for (int i = 0; i < 5; ++i) {
        *--p = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    *--p = '.';
    std::uint64_t whole = q / 100000;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative && q != 0)
        *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

// "0.00000" form of (negative, n / 10^k); false when it does not fit the fast way.
bool appendFixed5Of15(std::string& out, bool negative, std::uint64_t n, int k) {
    std::uint64_t q; // the value in units of 0.00001, rounded half up
    if (k <= 5) {
        if (k < 1)
            return false;
        q = n * kPow10Int[5 - k];
    } else if (k - 5 <= 18) {
        const std::uint64_t d = kPow10Int[k - 5];
        q = n / d;
        if (n % d >= d / 2)
            ++q;
    } else {
        q = 0;
    }
    appendUnits5(out, negative, q);
    return true;
}

} // namespace

void appendGeneralNumber(std::string& out, double v) {
    std::uint64_t n = 0;
    int k = 0;
    if (v != 0 && std::isfinite(v) && digits15(std::fabs(v), n, k)) {
        appendGeneral15(out, v < 0, n, k);
        return;
    }
    out += generalNumber(v);
}

void appendFixed5CorrectedExact(std::string& out, double v, double correction) {
    std::uint64_t n = 0;
    int k = 0;
    double value = 0; // the number the general number form of v reads back as
    if (v != 0 && std::isfinite(v)) {
        if (!digits15(std::fabs(v), n, k)) {
            out += fixed5Text(addCorrection(generalNumber(v), correction));
            return;
        }
        // n and 10^k are exact doubles: one correctly rounded division reads the decimal back
        // exactly as from_chars does.
        value = static_cast<double>(n) / kPow10[k];
        if (v < 0)
            value = -value;
    }
    if (correction != 0 || value == 0) {
        const double sum = value + correction;
        if (sum == 0 || !std::isfinite(sum)) {
            out += "0.00000";
            return;
        }
        if (!digits15(std::fabs(sum), n, k)) {
            out += fixed5Text(generalNumber(sum));
            return;
        }
        if (!appendFixed5Of15(out, sum < 0, n, k))
            out += fixed5Text(generalNumber(sum));
        return;
    }
    // No correction: the 15 digits of v are those of the sum.
    if (!appendFixed5Of15(out, v < 0, n, k))
        out += fixed5Text(generalNumber(value));
}

// The result is v + c rounded half away from zero to five decimals, with two roundings on the
// way (v to 15 digits, v + c to 15 digits): each moves the value by at most 5e-15 of it. So
// where |v + c| x 10^5 lies farther than those movements (and the error of forming it) from a
// half-way point, rounding it directly gives the same digits; near a tie the exact way decides.
namespace {

// appendFixed5Corrected's fast way: false when the value is too near a half-way point (or out
// of its range) for it; units and negative then untouched.
inline bool fixed5Units(double v, double correction, std::uint64_t& units, bool& negative) {
    const double s = v + correction;
    const double a = std::fabs(s);
    if (v != 0 && a < 1e9 && std::fabs(v) < 1e9 && std::isfinite(correction)) {
        const double x = a * 1e5;
        const double fl = std::floor(x);
        const double frac = x - fl;
        const double tol = (std::fabs(v) + a) * 1e5 * 2e-14 + 1e-9;
        if (std::fabs(frac - 0.5) > tol) {
            units = static_cast<std::uint64_t>(fl) + (frac > 0.5 ? 1 : 0);
            negative = s < 0;
            return true;
        }
    }
    return false;
}

} // namespace

void appendFixed5Corrected(std::string& out, double v, double correction) {
    std::uint64_t units = 0;
    bool negative = false;
    if (fixed5Units(v, correction, units, negative))
        appendUnits5(out, negative, units);
    else
        appendFixed5CorrectedExact(out, v, correction);
}

bool appendFixed5CorrectedRead(std::string& out, double v, double correction, double& value) {
    std::uint64_t units = 0;
    bool negative = false;
    if (!fixed5Units(v, correction, units, negative)) {
        appendFixed5CorrectedExact(out, v, correction);
        return false;
    }
    appendUnits5(out, negative, units);
    // units < 10^14: exact in a double, and one correctly rounded division gives the nearest
    // double to the decimal, as reading the text does; no sign is written for 0.
    const double read = static_cast<double>(units) / 1e5;
    value = negative && units != 0 ? -read : read;
    return true;
}

// A text of at most five decimals is an integer count of 10^-5 units; a correction within a
// hair of such a count adds it exactly. The sum differs from that count by far less than half a
// unit (the text's double, the correction and their sum each within 10^-15 of them for values
// below 10^9), so the exact composition rounds to the same count.
void appendFixed5CorrectedText(std::string& out, std::string_view t, double correction) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    std::int64_t n = 0;
    int digits = 0;
    int decimals = 0;
    bool dot = false;
    for (; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch >= '0' && ch <= '9') {
            if (++digits > 14)
                break;
            n = n * 10 + (ch - '0');
            if (dot && ++decimals > 5)
                break;
        } else if (ch == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    // At most nine digits before the point: the count stays below 10^14.
    const bool plain = digits >= 1 && digits <= 14 && decimals <= 5 && digits - decimals <= 9 &&
                       !(i < t.size() && (t[i] == 'e' || t[i] == 'E'));
    const double units = correction * 1e5;
    if (plain && std::fabs(units) < 1e13) {
        const double c = std::nearbyint(units);
        if (std::fabs(units - c) < 1e-6) {
            for (int d = decimals; d < 5; ++d)
                n *= 10;
            const std::int64_t m = (negative ? -n : n) + static_cast<std::int64_t>(c);
            appendUnits5(out, m < 0, static_cast<std::uint64_t>(m < 0 ? -m : m));
            return;
        }
    }
    out += fixed5Text(addCorrection(t, correction));
}

} // namespace gw
