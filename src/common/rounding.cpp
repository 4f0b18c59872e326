/*
 * Rounds to the nearest long with halves to even, using floor and the remainder.
 */
#include "common/rounding.h"

#include <cmath>

namespace gw {

long roundHalfEven(double v) {
    constexpr double limit = 1e15;
    if (!(v > -limit)) // also NaN
        return std::isnan(v) ? 0 : -static_cast<long>(limit);
    if (v > limit)
        return static_cast<long>(limit);
    double f = std::floor(v);
    double diff = v - f;
    auto r = static_cast<long>(f);
    // For example, 2.5 stays 2 because 2 is even, and -0.5 floors to the odd -1 and becomes 0.
    if (diff > 0.5 || (diff == 0.5 && (r % 2) != 0))
        ++r;
    return r;
}

} // namespace gw
