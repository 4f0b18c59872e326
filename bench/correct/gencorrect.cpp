// Writes a Polish map file of N sections as the shapefile conversion writes them, for the
// correction pass benchmark: the map header and an empty line, then blocks of polygons
// (buildings, woodland, water: 3 to 8 pairs), polylines (roads: 2 to 8 pairs) and point records
// (three sections each), coordinates in Great Britain in the "0.00000" form, CR LF line ends.
//
//     bench_gencorrect out.mp 1000000

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

void pair(std::string& out, double lat, double lon) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.5f,%.5f)", lat, lon);
    out += buf;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s out.mp sections\n", argv[0]);
        return 2;
    }
    const long n = std::strtol(argv[2], nullptr, 10);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || n < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::fputs("[IMG ID]\r\nid=31396614\r\nName=Moxel\r\nPreprocess=F\r\nTreMargin=0#\r\n"
               "POIIndex=N\r\nPOIZipFirst=N\r\nLevels=2\r\nLevel0=24\r\nLevel1=22\r\nZoom0=0\r\n"
               "Zoom1=1\r\nTransparent=Y\r\n[END-IMG ID]\r\n\r\n",
               f);
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lat(50.0, 58.5);
    std::uniform_real_distribution<double> lon(-6.0, 1.7);
    std::uniform_real_distribution<double> step(-0.0005, 0.0005);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> points(3, 8);
    std::string s;
    long written = 0;
    while (written < n) {
        const double y = lat(rng);
        const double x = lon(rng);
        const int k = kind(rng);
        s.clear();
        if (k == 9 && n - written >= 3) { // a point record: three sections
            for (const char* key : {"Data2=", "Data1=", "Data0="}) {
                s += "[POI]\r\nType=0x2f00\r\n";
                s += key;
                pair(s, y, x);
                s += "\r\n[END]\r\n";
            }
            written += 3;
        } else {
            const bool line = k >= 7;
            s += line ? "[POLYLINE]\r\nType=0x5\r\nLabel=Road" : "[POLYGON]\r\nType=0x13\r\nLabel=";
            if (!line)
                s += k < 5 ? "Building" : k == 5 ? "Woodland" : "Water";
            s += "\r\nData0=";
            const int m = points(rng) - (line ? 1 : 0);
            double py = y, px = x;
            for (int i = 0; i < m; ++i) {
                if (i)
                    s += ',';
                pair(s, py, px);
                py += step(rng);
                px += step(rng);
            }
            s += "\r\n[END]\r\n";
            ++written;
        }
        s += "\r\n";
        std::fwrite(s.data(), 1, s.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
