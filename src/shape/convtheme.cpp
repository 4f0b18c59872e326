// The class themes of a conversion: the theme the class list calls for, and the Polish type
// code and preview colour it gives each record.

#include "common/numtext.h"
#include "shape/convshp.h"

#include <algorithm>

namespace gw {

void typeOfRecord(const ShapeState& shape, int theme, std::size_t entry, std::string_view cls,
                  std::string_view& type, Colour& colour) {
    // Entries beyond recordCount have no theme: "19" and no colour, as without a theme.
    if (theme < 0 || entry > static_cast<std::size_t>(std::max(shape.recordCount, 0LL))) {
        type = "19";
        colour = 0;
        return;
    }
    switch (theme) {
    case kBuilding:
        type = "13";
        colour = palette(4);
        break;
    case kWater:
        type = "18";
        colour = palette(9);
        break;
    case kWoodland:
        if (cls == "Woodland") {
            type = "15";
            colour = palette(2);
        } else if (cls == "Water") {
            type = "3c";
            colour = palette(9);
        } else {
            type = "19";
            colour = palette(6);
        }
        break;
    case kRoad:
        type = "5";
        colour = palette(12);
        break;
    default:
        type = "19";
        colour = 0;
        break;
    }
}

void setTypeTables(ShapeState& shape, int theme) {
    if (theme < kBuilding || theme > kRoad)
        return;
    const auto n = static_cast<std::size_t>(shape.recordCount) + 1; // entries 0 to recordCount
    if (shape.typeCodes.size() < n)
        shape.typeCodes.resize(n);
    if (shape.typeColours.size() < n)
        shape.typeColours.resize(n, 0);
    const int rows = shape.table.rowCount();
    const bool hasClass = shape.table.fieldCount() > 1;
    for (std::size_t i = 0; i < n; ++i) {
        // Entry i is table row i - 1.
        const std::string_view cls = hasClass && i >= 1 && i <= static_cast<std::size_t>(rows)
                                         ? shape.table.cell(static_cast<int>(i) - 1, 1)
                                         : std::string_view();
        std::string_view type;
        typeOfRecord(shape, theme, i, cls, type, shape.typeColours[i]);
        shape.typeCodes[i] = type;
    }
}

int chooseTheme(const ShapeState& shape) {
    if (shape.classes.size() == 1) {
        const std::string only = toLower(shape.classes.front());
        if (only == "building")
            return kBuilding;
        if (only == "water")
            return kWater;
        return -1;
    }
    if (contains(shape.classList, "oodl")) // "Woodland" and "woodland" alike
        return kWoodland;
    if (contains(toLower(shape.classList), "road"))
        return kRoad;
    return -1;
}

} // namespace gw
