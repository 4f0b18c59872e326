#pragma once
// PROJ's own cs2cs as the reference for the datum tests.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace gw::test {

// cs2cs from one CRS to another for every pair of input numbers, in a child process whose PROJ
// looks only in `projData` (no user folder: HOME is `emptyHome`; no network). Returns the first
// two numbers of every output line.
inline std::vector<std::array<double, 2>> cs2cs(const std::string& projData, const char* from,
                                                const char* to,
                                                const std::vector<std::array<double, 2>>& points,
                                                const std::filesystem::path& emptyHome) {
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "printf '";
    for (const auto& p : points)
        cmd << p[0] << " " << p[1] << "\\n";
    cmd << "' | env PROJ_DATA='" << projData << "' PROJ_LIB='" << projData << "' HOME='"
        << emptyHome.string() << "' XDG_DATA_HOME='" << emptyHome.string()
        << "' PROJ_NETWORK=OFF cs2cs -f %.12f " << from << " " << to;
    std::vector<std::array<double, 2>> out;
    std::FILE* pipe = popen(cmd.str().c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe)
        return out;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe)) {
        std::istringstream in(line.data());
        std::array<double, 2> v{0, 0};
        in >> v[0] >> v[1];
        out.push_back(v);
    }
    EXPECT_EQ(pclose(pipe), 0) << cmd.str();
    return out;
}

} // namespace gw::test
