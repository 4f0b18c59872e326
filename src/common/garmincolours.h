#pragma once
// The colours the previews draw a map's features in, by Garmin type: one table for the
// shapefile preview and the Polish preview, so a map looks the same however it was opened.

#include "common/colour.h"

#include <string_view>

namespace gw {

// What a Polish section or a shapefile record is: [POI], [POLYLINE] or [POLYGON].
enum class GarminKind : unsigned char { Point, Line, Area };

// The colour of a feature of that kind and Garmin type (a type no rule names gets the kind's
// usual colour).
Colour garminColour(GarminKind kind, long type);

// The type written in a "Type=" value: "0x" and hexadecimal digits, or decimal digits (any
// letter case; blanks around it are ignored). -1 when it is neither.
long garminTypeValue(std::string_view value);

} // namespace gw
