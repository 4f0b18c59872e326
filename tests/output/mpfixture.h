#pragma once
// Small Polish map texts, laid out as the shapefile conversion writes them.

#include <string>
#include <utility>
#include <vector>

namespace gw::test {

using Pairs = std::vector<std::pair<std::string, std::string>>; // latitude, longitude texts

inline std::string mpHeader() {
    return "[IMG ID]\r\nid=31396614\r\nName=Moxel\r\nPreprocess=F\r\nTreMargin=0#\r\n"
           "POIIndex=N\r\nPOIZipFirst=N\r\nLevels=2\r\nLevel0=24\r\nLevel1=22\r\nZoom0=0\r\n"
           "Zoom1=1\r\nTransparent=Y\r\n[END-IMG ID]\r\n\r\n";
}

inline std::string mpData(const Pairs& pairs) {
    std::string s;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i)
            s += ",";
        s += "(" + pairs[i].first + "," + pairs[i].second + ")";
    }
    return s;
}

// A polyline or polygon block: its five lines and the CR LF that follows every block.
inline std::string mpSection(const std::string& tag, const std::string& type,
                             const std::string& label, const Pairs& pairs) {
    return "[" + tag + "]\r\nType=0x" + type + "\r\nLabel=" + label + "\r\nData0=" + mpData(pairs) +
           "\r\n[END]\r\n\r\n";
}

// The three point sections of one point record.
inline std::string mpPoint(const std::string& lat, const std::string& lon) {
    std::string s;
    for (const char* key : {"Data2=", "Data1=", "Data0="})
        s += "[POI]\r\nType=0x2f00\r\n" + std::string(key) + "(" + lat + "," + lon +
             ")\r\n[END]\r\n";
    return s + "\r\n";
}

} // namespace gw::test
