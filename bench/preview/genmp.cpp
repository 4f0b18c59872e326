// Writes a Polish map file of N polyline sections in the form the conversion writes: the map
// header, an empty line, then per section "[POLYLINE]", "Type=", "Label=", "Data0=" with 2 to 8
// coordinate pairs in Great Britain, and "[END]", every line ending in CR LF.
//
//     bench_genmp out.mp 1000000

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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
    std::fputs("[IMG ID]\r\nID=63240001\r\nName=bench\r\nLevels=3\r\nLevel0=24\r\nLevel1=22\r\n"
               "Level2=20\r\nZoom0=0\r\nZoom1=1\r\nZoom2=2\r\n[END-IMG ID]\r\n\r\n",
               f);
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lat(50.0, 58.5);
    std::uniform_real_distribution<double> lon(-6.0, 1.7);
    std::uniform_real_distribution<double> step(-0.0005, 0.0005);
    std::uniform_int_distribution<int> points(2, 8);
    const char* labels[] = {"Road", "Minor Road", "Footpath", "Track"};
    std::string line;
    for (long i = 0; i < n; ++i) {
        double y = lat(rng);
        double x = lon(rng);
        line = "[POLYLINE]\r\nType=0x5\r\nLabel=";
        line += labels[i % 4];
        line += "\r\nData0=";
        int k = points(rng);
        char pair[64];
        for (int p = 0; p < k; ++p) {
            std::snprintf(pair, sizeof pair, "%s(%.5f,%.5f)", p ? "," : "", y, x);
            line += pair;
            y += step(rng);
            x += step(rng);
        }
        line += "\r\n[END]\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
    }
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
