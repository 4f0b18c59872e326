#pragma once
// The value Save takes from a correction box (Lat or Lon).

#include <string_view>

namespace gw {

struct BoxValue {
    float value = 0.0f;
    bool reset = false; // the box is to show "0"
};

// The number the text begins with, in single precision. A text that reads as 0, or whose value
// single precision cannot hold, gives 0 and resets the box to "0".
BoxValue boxValue(std::string_view text);

} // namespace gw
