/*
 * Writes and reads the manifest text and computes the fingerprints stored in it. manifestText
 * writes tiles in name order and parseManifest reads them back, dropping any tile line that fails
 * its checks. Fingerprint is FNV-1a; a zero byte closes each piece, so "ab" then "c" differs from
 * "a" then "bc".
 */
#include "national/manifest.h"

#include "common/textfile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <sys/stat.h>

namespace gw {

namespace fs = std::filesystem;

// Tiles come out in std::map order, sorted by name. An empty map list is written as "maps=", and
// the device line only when set.
std::string manifestText(const BuildManifest& m) {
    std::string out = "# Gridwell national build: what each tile's maps were made from\n";
    for (const auto& [tile, r] : m.tiles) {
        out += "tile " + tile + " " + r.fingerprint + " features=" + std::to_string(r.features) +
               " warnings=" + std::to_string(r.warnings) + " maps=";
        for (std::size_t i = 0; i < r.maps.size(); ++i)
            out += (i ? "," : "") + r.maps[i];
        out += "\n";
    }
    if (!m.device.empty())
        out += "device " + m.device + "\n";
    return out;
}

// Comments and unknown kinds are skipped, and the last device line wins. A tile line is dropped
// when it has no name, a fingerprint that is not 16 characters, or a map number that is not 8
// digits. A repeated tile replaces the earlier one.
BuildManifest parseManifest(std::string_view text) {
    BuildManifest m;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "device") {
            words >> m.device;
            continue;
        }
        if (kind != "tile")
            continue;
        std::string tile, item;
        TileRecord r;
        words >> tile >> r.fingerprint;
        bool good = !tile.empty() && r.fingerprint.size() == 16;
        while (good && words >> item) {
            const auto eq = item.find('=');
            const std::string key = item.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
            if (key == "features") {
                // atoll gives 0 for a value that is not a number; keys other than these three are
                // ignored.
                r.features = std::atoll(value.c_str());
            } else if (key == "warnings") {
                r.warnings = std::atoll(value.c_str());
            } else if (key == "maps") {
                std::istringstream list(value);
                std::string n;
                while (std::getline(list, n, ','))
                    if (n.size() == 8 && std::all_of(n.begin(), n.end(), ::isdigit))
                        r.maps.push_back(n);
                    else
                        good = false;
            }
        }
        if (good) // a tile of no features has no map
            m.tiles[tile] = std::move(r);
    }
    return m;
}

// Each byte is XORed in, then multiplied by the FNV prime. The closing zero byte needs only the
// multiply, since XOR with 0 changes nothing.
Fingerprint& Fingerprint::add(std::string_view text) {
    for (unsigned char c : text) {
        h_ ^= c;
        h_ *= 0x100000001b3ULL;
    }
    h_ ^= 0;
    h_ *= 0x100000001b3ULL;
    return *this;
}

Fingerprint& Fingerprint::addFileStamp(const fs::path& file) {
    struct stat st {};
    // stat follows symlinks; any failure adds the word "missing" instead.
    if (::stat(file.c_str(), &st) != 0)
        return add("missing");
    add(static_cast<long long>(st.st_size));
    return add(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
}

std::string Fingerprint::hex() const {
    char buf[17];
    // Zero-padded to 16 lowercase hex digits, the length parseManifest requires.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
    return buf;
}

std::string presetsFingerprint(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".preset" && it->is_regular_file(ec))
            files.push_back(it->path());
    // Sorted so directory order does not change the result. An unreadable file adds the word
    // "unreadable", and a missing folder gives the fingerprint of no pieces.
    std::sort(files.begin(), files.end());
    Fingerprint f;
    for (const auto& p : files) {
        f.add(p.filename().string());
        try {
            f.add(readRegularFile(p));
        } catch (const Error&) {
            f.add("unreadable");
        }
    }
    return f.hex();
}

} // namespace gw
