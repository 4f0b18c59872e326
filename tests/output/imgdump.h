#pragma once
// Compiled Garmin maps read back with mkgmap's own reader classes: runs ImgDump
// (tests/output/imgdump/ImgDump.java, compiled by the build) and parses what it prints.
// Where the tests run, java and mkgmap are installed: when either is missing the dump fails
// with the reason, and a test using it fails too.

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace gw::test {

struct ImgObject {
    std::string map;  // the map's name in the file (its eight-digit number)
    int level = 0;    // 0 the most detailed
    std::string kind; // "point", "line" or "polygon"
    unsigned type = 0;
    int points = 0;
    double area = 0; // polygons: square degrees
    std::string label;
};

struct ImgDumpResult {
    bool ok = false;
    std::string text; // ImgDump's output (with the reason when !ok)
    std::vector<ImgObject> objects;
    std::vector<std::pair<std::string, int>> levels; // (map, bits) per level line, in order
};

inline std::string imgDumpQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Reads every map in img (a single map or a gmapsupp.img).
inline ImgDumpResult dumpImg(const std::filesystem::path& img) {
    ImgDumpResult r;
    if (std::string(GW_IMGDUMP_PROBLEM) != "") {
        r.text = "ImgDump is not built: " GW_IMGDUMP_PROBLEM;
        return r;
    }
    const std::string cmd = "java -cp " + imgDumpQuoted(GW_IMGDUMP_CLASSPATH) + " ImgDump " +
                            imgDumpQuoted(img.string()) + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        r.text = "java could not be started";
        return r;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.text.append(buf, n);
    const int status = ::pclose(p);
    r.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok)
        return r;
    std::istringstream in(r.text);
    std::string line, map;
    int level = 0;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string word;
        w >> word;
        if (word == "map") {
            w >> map;
        } else if (word == "level") {
            int bits = 0;
            w >> level >> word >> bits;
            r.levels.emplace_back(map, bits);
        } else if (word == "point" || word == "line" || word == "polygon") {
            ImgObject o;
            o.map = map;
            o.level = level;
            o.kind = word;
            std::string type;
            w >> type >> word >> o.points >> word;
            o.type = static_cast<unsigned>(std::stoul(type, nullptr, 16));
            if (word == "area")
                w >> o.area >> word;
            const std::size_t open = line.find(" label \"");
            if (open != std::string::npos) {
                for (std::size_t i = open + 8; i + 1 < line.size(); ++i) {
                    if (line[i] == '\\' && i + 2 < line.size())
                        ++i;
                    o.label += line[i];
                }
            }
            r.objects.push_back(o);
        }
    }
    return r;
}

// The sum of the areas of the polygons of one type on one level.
inline double areaOf(const ImgDumpResult& r, unsigned type, int level = 0) {
    double sum = 0;
    for (const auto& o : r.objects)
        if (o.kind == "polygon" && o.type == type && o.level == level)
            sum += o.area;
    return sum;
}

} // namespace gw::test
