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
