#include "grid/boxvalue.h"

#include "common/numtext.h"

#include <cmath>

namespace gw {

BoxValue boxValue(std::string_view text) {
    const double v = leadingNumber(text);
    const auto f = static_cast<float>(v);
    if (v == 0 || !std::isfinite(f))
        return BoxValue{0.0f, true};
    return BoxValue{f, false};
}

} // namespace gw
