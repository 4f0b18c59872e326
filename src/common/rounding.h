#pragma once
// Rounding to the nearest integer with halves to the even neighbour, whatever the floating-point
// environment's rounding mode.

namespace gw {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -0.5 -> 0); NaN gives 0 and values
// beyond +-1e15 are held at +-1e15.
long roundHalfEven(double v);

} // namespace gw
