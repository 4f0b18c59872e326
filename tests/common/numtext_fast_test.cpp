// The fast coordinate forms must give exactly the bytes of the compositions they stand for.

#include "common/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace gw {
namespace {

std::string slowGeneral(double v) {
    return generalNumber(v);
}
std::string slowCorrected(double v, double c) {
    return fixed5Text(addCorrection(generalNumber(v), c));
}
std::string fastGeneral(double v) {
    std::string s;
    appendGeneralNumber(s, v);
    return s;
}
std::string fastCorrected(double v, double c) {
    std::string s = "x"; // appends, never replaces
    appendFixed5Corrected(s, v, c);
    return s.substr(1);
}

TEST(FastNumberForms, EdgeValuesMatchTheSlowForms) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,
                             -0.0,
                             51.5,
                             -0.25,
                             51.123456,
                             -1.5,
                             1e15,
                             999999999999999,
                             1e-8,
                             9.999995,
                             -9.999995,
                             0.000005,
                             -0.000004,
                             51.123455,
                             0.1,
                             0.3,
                             1e-20,
                             1e300,
                             -1e300,
                             inf,
                             -inf,
                             1.0 / 3.0,
                             123456789.123456789,
                             2.5e-6,
                             99999.999995,
                             0.5,
                             1.0,
                             10.0,
                             100.0,
                             1234567.0,
                             -5e-6,
                             4.99999e-6,
                             5e-6};
    const double corrections[] = {0.0, 0.0002, -0.0014, 1e-9, 0.1, -51.5, 1e300, inf};
    for (double v : values) {
        EXPECT_EQ(fastGeneral(v), slowGeneral(v)) << v;
        for (double c : corrections)
            EXPECT_EQ(fastCorrected(v, c), slowCorrected(v, c)) << v << " + " << c;
    }
}

TEST(FastNumberForms, RandomCoordinatesMatchTheSlowForms) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> lat(49.0, 61.0), lon(-8.0, 2.0), wide(-1e6, 1e6);
    std::uniform_int_distribution<int> exp10(-9, 16);
    const double corrections[] = {0.0, 0.0002, -0.0014, 0.00037};
    for (int i = 0; i < 100000; ++i) {
        double v;
        switch (i % 4) {
        case 0:
            v = lat(rng);
            break;
        case 1:
            v = lon(rng);
            break;
        case 2:
            v = wide(rng);
            break;
        default:
            v = lat(rng) * std::pow(10.0, exp10(rng));
            break;
        }
        if (i % 7 == 0) // values written with few decimals, as real data often is
            v = std::round(v * 1e6) / 1e6;
        ASSERT_EQ(fastGeneral(v), slowGeneral(v)) << v;
        const double c = corrections[i % 4];
        ASSERT_EQ(fastCorrected(v, c), slowCorrected(v, c)) << v << " + " << c;
    }
}

} // namespace
} // namespace gw

namespace gw {
namespace {

// Enough values to reach the rare cases (ties, near-ties, carries through every digit) in a few
// seconds of an optimised build; a tenth of them in a debug or sanitizer build.
#ifdef NDEBUG
constexpr long kMany = 20'000'000;
#else
constexpr long kMany = 2'000'000;
#endif

// Binary values plus a correction: random coordinates, values a few units of the last place
// either side of every kind of half-way point of the fifth decimal, and values on it.
TEST(FastNumberForms, ManyValuesAndTiesMatchTheExactRoute) {
    std::mt19937_64 rng(20240518);
    std::uniform_real_distribution<double> coord(-180.0, 180.0);
    std::uniform_int_distribution<long long> units(-18'000'000, 18'000'000);
    std::uniform_int_distribution<int> ulps(-4, 4);
    const double corrections[] = {0.0, 0.0002, -0.0014, 0.00037, -0.000005, 1e-7, 0.1};
    std::string fast;
    std::string exact;
    for (long i = 0; i < kMany; ++i) {
        const double c = corrections[static_cast<std::size_t>(i) % std::size(corrections)];
        double v;
        if (i % 2 == 0) {
            v = coord(rng);
        } else {
            // (m + 0.5) x 10^-5 - c, moved by a few units of the last place.
            v = (static_cast<double>(units(rng)) + 0.5) / 1e5 - c;
            for (int u = ulps(rng); u != 0; u += u > 0 ? -1 : 1)
                v = std::nextafter(v, u > 0 ? 1e300 : -1e300);
        }
        fast.clear();
        appendFixed5Corrected(fast, v, c);
        exact.clear();
        appendFixed5CorrectedExact(exact, v, c);
        ASSERT_EQ(fast, exact) << std::hexfloat << v << " + " << c;
        if (i % 4096 == 0) { // the exact route itself against the composition it stands for
            ASSERT_EQ(exact, slowCorrected(v, c)) << std::hexfloat << v << " + " << c;
        }
    }
}

// appendFixed5CorrectedRead writes appendFixed5Corrected's text and, when it says so, gives the
// double leadingNumber reads from that text, bit for bit (a merge orders areas by sizes computed
// from it): values near ties, tiny negative sums written without a sign, zero, large values.
TEST(FastNumberForms, ReadBackValueIsTheTextsNumber) {
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> coord(-180.0, 180.0);
    std::uniform_int_distribution<long long> units(-18'000'000, 18'000'000);
    const double corrections[] = {0.0, 0.0002, -0.0014, 0.00037, -0.000005, 1e-7, 0.1};
    const double edges[] = {0.0, -0.0, 1e-7, -1e-7, -4e-6, 4e-6, -0.000005, 179.999995, 1e9, -2e9};
    long read = 0;
    for (long i = 0; i < 400000; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double c = corrections[k % std::size(corrections)];
        // Every edge with every correction first.
        const bool edge = k < std::size(edges) * std::size(corrections);
        double v = edge ? edges[k / std::size(corrections)] : coord(rng);
        if (!edge && i % 3 == 1) // (m + 0.5) x 10^-5 - c and the doubles beside it
            v = std::nextafter((static_cast<double>(units(rng)) + 0.5) / 1e5 - c,
                               i % 2 ? 1e300 : -1e300);
        std::string want = "x";
        appendFixed5Corrected(want, v, c);
        std::string got = "x";
        double value = 12345;
        const bool fast = appendFixed5CorrectedRead(got, v, c, value);
        ASSERT_EQ(got, want) << std::hexfloat << v << " + " << c;
        if (!fast) {
            EXPECT_EQ(value, 12345) << "untouched";
            continue;
        }
        ++read;
        const double text = leadingNumber(std::string_view(got).substr(1));
        ASSERT_EQ(std::signbit(value), std::signbit(text)) << got << " from " << v << " + " << c;
        ASSERT_EQ(value, text) << got << " from " << v << " + " << c;
    }
    EXPECT_GT(read, 250000); // all but the near ties come the fast way
}

// Coordinate texts of up to five decimals (as a Polish file holds them) plus a correction,
// against the composition fixed5Text(addCorrection(text, c)); texts that leave the integer route
// (more decimals, exponents, long numbers) are mixed in.
TEST(FastNumberForms, ManyTextsMatchTheExactRoute) {
    std::mt19937_64 rng(77);
    std::uniform_int_distribution<long long> units(-18'000'000'000LL, 18'000'000'000LL);
    std::uniform_int_distribution<int> decimals(0, 7);
    const double corrections[] = {0.0, 0.0002, -0.0014, 0.00037, -0.00001, 1e-7, -51.5, 1e-12};
    const char* const odd[] = {"",
                               "-",
                               ".5",
                               "5.",
                               "+1.25",
                               " \t-0",
                               "1e3",
                               "1.5E-2",
                               "1.2.3",
                               "abc",
                               "-0.000",
                               "99999999999999",
                               "1234567890.5",
                               "0.000005",
                               "-00012.34500",
                               "999999999.99999"};
    std::string text;
    std::string fast;
    const long count = kMany / 20; // each checked against the string composition
    for (long i = 0; i < count; ++i) {
        const double c = corrections[static_cast<std::size_t>(i) % std::size(corrections)];
        if (i % 1000 == 0) {
            text = odd[static_cast<std::size_t>(i / 1000) % std::size(odd)];
        } else {
            // An integer count of 10^-7 units written with `d` decimals.
            const long long u = units(rng);
            const int d = decimals(rng);
            const unsigned long long a = static_cast<unsigned long long>(u < 0 ? -u : u);
            std::string digits = std::to_string(a);
            if (digits.size() < 8)
                digits.insert(0, 8 - digits.size(), '0');
            const std::size_t point = digits.size() - 7;
            text = (u < 0 ? "-" : "") + digits.substr(0, point);
            if (d > 0)
                text += "." + digits.substr(point, static_cast<std::size_t>(d));
        }
        fast.clear();
        appendFixed5CorrectedText(fast, text, c);
        ASSERT_EQ(fast, fixed5Text(addCorrection(text, c))) << '"' << text << "\" + " << c;
    }
}

} // namespace
} // namespace gw
