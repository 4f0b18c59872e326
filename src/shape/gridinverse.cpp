// The inverse transverse Mercator below follows PROJ's src/projections/tmerc.cpp (exact_e_inv,
// setup_exact, gatg, clenS, clens), src/inv.cpp (inv_prepare, inv_finalize), src/adjlon.cpp,
// src/ell_set.cpp (pj_calc_ellipsoid_params) and src/conversions/unitconvert.cpp, release
// 9.1.1, operation for operation so that the results are the same to the last bit.
// PROJ is distributed under the MIT licence:
//   Copyright (c) 2008 Gerald I. Evenden; Copyright (c) 2016-2018 Thomas Knudsen,
//   Kristian Evers, Even Rouault and others. Permission is hereby granted, free of charge, to
//   any person obtaining a copy of this software and associated documentation files (the
//   "Software"), to deal in the Software without restriction, including without limitation the
//   rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of
//   the Software, and to permit persons to whom the Software is furnished to do so, subject to
//   the following conditions: The above copyright notice and this permission notice shall be
//   included in all copies or substantial portions of the Software. THE SOFTWARE IS PROVIDED
//   "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE
//   WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO
//   EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
//   LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN
//   CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.

#include "shape/gridinverse.h"

#include "grid/datum.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace gw {

namespace {

constexpr int kOrder = 6;
constexpr double kDegToRad = .017453292519943296; // PROJ's DEG_TO_RAD
constexpr double kPi = 3.14159265358979323846;

// The parameters of EPSG:27700 as PROJ writes them for its inverse (+proj=tmerc +lat_0=49
// +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy), parsed as PROJ parses them.
constexpr const char* kA = "6377563.396";
constexpr const char* kRf = "299.3249646";
constexpr const char* kK0 = "0.9996012717";
constexpr double kLat0 = 49;
constexpr double kLon0 = 2; // west
constexpr double kX0 = 400000;
constexpr double kY0 = -100000;

// Gaussian to geodetic latitude.
inline double gatg(const double* p1, int len, double B, double cos2B, double sin2B) {
    double h = 0, h1, h2 = 0;
    const double twoCos2B = 2 * cos2B;
    const double* p = p1 + len;
    h1 = *--p;
    while (p - p1) {
        h = -h2 + twoCos2B * h1 + *--p;
        h2 = h1;
        h1 = h;
    }
    return (B + h * sin2B);
}

// Complex Clenshaw summation.
inline double clenS(const double* a, int size, double sinArgR, double cosArgR, double sinhArgI,
                    double coshArgI, double* R, double* I) {
    double r, i, hr, hr1, hr2, hi, hi1, hi2;
    const double* p = a + size;
    r = 2 * cosArgR * coshArgI;
    i = -2 * sinArgR * sinhArgI;
    hi1 = hr1 = hi = 0;
    hr = *--p;
    for (; a - p;) {
        hr2 = hr1;
        hi2 = hi1;
        hr1 = hr;
        hi1 = hi;
        hr = -hr2 + r * hr1 - i * hi1 + *--p;
        hi = -hi2 + i * hr1 + r * hi1;
    }
    r = sinArgR * coshArgI;
    i = cosArgR * sinhArgI;
    *R = r * hr - i * hi;
    *I = r * hi + i * hr;
    return *R;
}

// Real Clenshaw summation.
double clens(const double* a, int size, double argR) {
    double r, hr, hr1, hr2, cosArgR;
    const double* p = a + size;
    cosArgR = std::cos(argR);
    r = 2 * cosArgR;
    hr1 = 0;
    hr = *--p;
    for (; a - p;) {
        hr2 = hr1;
        hr1 = hr;
        hr = -hr2 + r * hr1 + *--p;
    }
    return std::sin(argR) * hr;
}

inline double adjlon(double lon) {
    if (std::fabs(lon) < kPi + 1e-12)
        return lon;
    lon += kPi;
    lon -= 2 * kPi * std::floor(lon / (2 * kPi));
    lon -= kPi;
    return lon;
}

} // namespace

NationalGridInverse::NationalGridInverse() {
    // The ellipsoid.
    const double a = std::strtod(kA, nullptr);
    const double rf = std::strtod(kRf, nullptr);
    const double f = 1 / rf;
    const double es = 2 * f - f * f;
    const double e = std::sqrt(es);
    const double alpha = std::asin(e);
    const double n = std::pow(std::tan(alpha / 2), 2);
    ra_ = 1. / a;

    // The projection's own parameters.
    const double k0 = std::strtod(kK0, nullptr);
    const double phi0 = 0. + kLat0 * kDegToRad;
    lam0_ = -(0. + kLon0 * kDegToRad);
    x0_ = kX0;
    y0_ = kY0;

    double cbg[kOrder];
    double gtu[kOrder];
    double np = n;
    cgb_[0] =
        n *
        (2 + n * (-2 / 3.0 + n * (-2 + n * (116 / 45.0 + n * (26 / 45.0 + n * (-2854 / 675.0))))));
    cbg[0] =
        n * (-2 + n * (2 / 3.0 +
                       n * (4 / 3.0 + n * (-82 / 45.0 + n * (32 / 45.0 + n * (4642 / 4725.0))))));
    np *= n;
    cgb_[1] = np * (7 / 3.0 +
                    n * (-8 / 5.0 + n * (-227 / 45.0 + n * (2704 / 315.0 + n * (2323 / 945.0)))));
    cbg[1] = np * (5 / 3.0 +
                   n * (-16 / 15.0 + n * (-13 / 9.0 + n * (904 / 315.0 + n * (-1522 / 945.0)))));
    np *= n;
    cgb_[2] = np * (56 / 15.0 + n * (-136 / 35.0 + n * (-1262 / 105.0 + n * (73814 / 2835.0))));
    cbg[2] = np * (-26 / 15.0 + n * (34 / 21.0 + n * (8 / 5.0 + n * (-12686 / 2835.0))));
    np *= n;
    cgb_[3] = np * (4279 / 630.0 + n * (-332 / 35.0 + n * (-399572 / 14175.0)));
    cbg[3] = np * (1237 / 630.0 + n * (-12 / 5.0 + n * (-24832 / 14175.0)));
    np *= n;
    cgb_[4] = np * (4174 / 315.0 + n * (-144838 / 6237.0));
    cbg[4] = np * (-734 / 315.0 + n * (109598 / 31185.0));
    np *= n;
    cgb_[5] = np * (601676 / 22275.0);
    cbg[5] = np * (444337 / 155925.0);

    np = n * n;
    qn_ = k0 / (1 + n) * (1 + np * (1 / 4.0 + np * (1 / 64.0 + np / 256.0)));
    utg_[0] =
        n * (-0.5 +
             n * (2 / 3.0 +
                  n * (-37 / 96.0 + n * (1 / 360.0 + n * (81 / 512.0 + n * (-96199 / 604800.0))))));
    gtu[0] =
        n *
        (0.5 + n * (-2 / 3.0 +
                    n * (5 / 16.0 + n * (41 / 180.0 + n * (-127 / 288.0 + n * (7891 / 37800.0))))));
    utg_[1] =
        np * (-1 / 48.0 +
              n * (-1 / 15.0 + n * (437 / 1440.0 + n * (-46 / 105.0 + n * (1118711 / 3870720.0)))));
    gtu[1] =
        np * (13 / 48.0 +
              n * (-3 / 5.0 + n * (557 / 1440.0 + n * (281 / 630.0 + n * (-1983433 / 1935360.0)))));
    np *= n;
    utg_[2] = np * (-17 / 480.0 + n * (37 / 840.0 + n * (209 / 4480.0 + n * (-5569 / 90720.0))));
    gtu[2] =
        np * (61 / 240.0 + n * (-103 / 140.0 + n * (15061 / 26880.0 + n * (167603 / 181440.0))));
    np *= n;
    utg_[3] = np * (-4397 / 161280.0 + n * (11 / 504.0 + n * (830251 / 7257600.0)));
    gtu[3] = np * (49561 / 161280.0 + n * (-179 / 168.0 + n * (6601661 / 7257600.0)));
    np *= n;
    utg_[4] = np * (-4583 / 161280.0 + n * (108847 / 3991680.0));
    gtu[4] = np * (34729 / 80640.0 + n * (-3418889 / 1995840.0));
    np *= n;
    utg_[5] = np * (-20648693 / 638668800.0);
    gtu[5] = np * (212378941 / 319334400.0);

    const double Z = gatg(cbg, kOrder, phi0, std::cos(2 * phi0), std::sin(2 * phi0));
    zb_ = -qn_ * (Z + clens(gtu, kOrder, 2 * Z));

    // Radians to degrees: the unit step's factor.
    toDegrees_ = 1.0;
    toDegrees_ /= kDegToRad;
}

bool NationalGridInverse::toLonLat(XY& pt) const {
    if (pt.x == HUGE_VAL || pt.y == HUGE_VAL) {
        pt.x = pt.y = HUGE_VAL;
        return false;
    }
    // De-offset, de-scale to units of the semi-major axis.
    const double x = (1.0 * pt.x - x0_) * ra_;
    const double y = (1.0 * pt.y - y0_) * ra_;

    double Cn = (y - zb_) / qn_;
    double Ce = x / qn_;
    if (!(std::fabs(Ce) <= 2.623395162778)) { // 150 degrees
        pt.x = pt.y = HUGE_VAL;
        return false;
    }
    const double sinArgR = std::sin(2 * Cn);
    const double cosArgR = std::cos(2 * Cn);
    const double exp2Ce = std::exp(2 * Ce);
    const double halfInvExp2Ce = 0.5 / exp2Ce;
    const double sinhArgI = 0.5 * exp2Ce - halfInvExp2Ce;
    const double coshArgI = 0.5 * exp2Ce + halfInvExp2Ce;
    double dCnIgnored, dCe;
    Cn += clenS(utg_, kOrder, sinArgR, cosArgR, sinhArgI, coshArgI, &dCnIgnored, &dCe);
    Ce += dCe;

    const double sinCn = std::sin(Cn);
    const double cosCn = std::cos(Cn);
    const double sinhCe = std::sinh(Ce);
    Ce = std::atan2(sinhCe, cosCn);
    const double modulusCe = std::hypot(sinhCe, cosCn);
    Cn = std::atan2(sinCn, modulusCe);

    const double tmp = 2 * modulusCe / (sinhCe * sinhCe + 1);
    const double sin2Cn = sinCn * tmp;
    const double cos2Cn = tmp * modulusCe - 1.;
    double phi = gatg(cgb_, kOrder, Cn, cos2Cn, sin2Cn);
    double lam = Ce;
    if (lam == HUGE_VAL) {
        pt.x = pt.y = HUGE_VAL;
        return false;
    }
    // Back to Greenwich, then degrees.
    lam = lam + 0.0 + lam0_;
    lam = adjlon(lam);
    pt.x = lam * toDegrees_;
    pt.y = phi * toDegrees_;
    return std::isfinite(pt.x) && std::isfinite(pt.y);
}

std::size_t NationalGridInverse::toLonLat(XY* points, std::size_t n) const {
    std::size_t bad = n;
    for (std::size_t i = 0; i < n; ++i)
        if (!toLonLat(points[i]) && bad == n)
            bad = i;
    return bad;
}

std::unique_ptr<NationalGridInverse> checkedGridInverse(GridProjection& projection) {
    if (projection.target() != GridTarget::Osgb36)
        return nullptr;
    auto inverse = std::make_unique<NationalGridInverse>();
    // Every 25 km over the grid and a little beyond, at odd fractions of a metre.
    std::vector<XY> theirs;
    for (int e = -2; e <= 30; ++e)
        for (int nn = -2; nn <= 54; ++nn)
            theirs.push_back(XY{e * 25000.0 + 0.37 * e, nn * 25000.0 + 0.61 * nn});
    std::vector<XY> ours = theirs;
    try {
        projection.toLonLat(&theirs.data()->x, &theirs.data()->y, theirs.size(), sizeof(XY));
    } catch (const std::exception&) {
        return nullptr; // PROJ's own failure is reported where the conversion uses it
    }
    inverse->toLonLat(ours.data(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (std::memcmp(&ours[i].x, &theirs[i].x, sizeof(double)) != 0 ||
            std::memcmp(&ours[i].y, &theirs[i].y, sizeof(double)) != 0)
            return nullptr;
    return inverse;
}

} // namespace gw
