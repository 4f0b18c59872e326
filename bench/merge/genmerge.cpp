// Writes the themes of one large synthetic tile for the merge benchmark, each a shapefile with
// its .shx and a two-field table (ID, CLASS) in DIR: TQ_Building.shp (N five-point rings of 5 to
// 60 m, the classes of a building theme), TQ_Road.shp (N / 5 polylines of four points, a road
// theme) and TQ_Place.shp (N / 20 points). Longitude and latitude over a 100 km square.
//
//     bench_genmerge DIR [N]          (N = 1,000,000 by default)

#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// One theme: every record's points (one part), written through shapelib.
bool writeTheme(const std::string& base, int type, long count, int points, double size,
                const char* const* classes, int nclasses, std::mt19937_64& rng) {
    SHPHandle shp = SHPCreate(base.c_str(), type);
    DBFHandle dbf = DBFCreate(base.c_str());
    bool ok = shp && dbf && DBFAddField(dbf, "ID", FTString, 8, 0) >= 0 &&
              DBFAddField(dbf, "CLASS", FTString, 24, 0) >= 0;
    std::uniform_real_distribution<double> lon(-0.9, 0.5), lat(51.0, 51.9), step(size / 12, size);
    std::vector<double> xs(static_cast<std::size_t>(points)), ys(xs.size());
    for (long i = 0; i < count && ok; ++i) {
        const double x = lon(rng), y = lat(rng), w = step(rng), h = step(rng);
        if (type == SHPT_POLYGON) {
            const double rx[5] = {x, x, x + w, x + w, x};
            const double ry[5] = {y, y + h, y + h, y, y};
            xs.assign(rx, rx + 5);
            ys.assign(ry, ry + 5);
        } else {
            for (int p = 0; p < points; ++p) {
                xs[static_cast<std::size_t>(p)] = x + p * w;
                ys[static_cast<std::size_t>(p)] = y + (p % 2) * h;
            }
        }
        SHPObject* o = SHPCreateSimpleObject(type, points, xs.data(), ys.data(), nullptr);
        ok = o && SHPWriteObject(shp, -1, o) >= 0;
        if (o)
            SHPDestroyObject(o);
        ok = ok &&
             DBFWriteStringAttribute(dbf, static_cast<int>(i), 0, std::to_string(i + 1).c_str()) &&
             DBFWriteStringAttribute(dbf, static_cast<int>(i), 1, classes[i % nclasses]);
    }
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_genmerge DIR [N]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long n = argc > 2 ? std::stol(argv[2]) : 1000000;
    std::mt19937_64 rng(20261213);
    const char* buildings[] = {"Building", "Building", "Glasshouse"};
    const char* roads[] = {"Motorway", "A Road", "B Road", "Minor Road", "Local Street"};
    const char* places[] = {"Town", "Village", "Hamlet"};
    const bool ok =
        writeTheme(dir + "/TQ_Building", SHPT_POLYGON, n, 5, 0.0008, buildings, 3, rng) &&
        writeTheme(dir + "/TQ_Road", SHPT_ARC, n / 5, 4, 0.002, roads, 5, rng) &&
        writeTheme(dir + "/TQ_Place", SHPT_POINT, n / 20, 1, 0.001, places, 3, rng);
    if (!ok) {
        std::fprintf(stderr, "bench_genmerge: writing the themes in %s failed\n", dir.c_str());
        return 1;
    }
    return 0;
}
