#pragma once
// The national build's manifest, DIR/build-manifest.txt: what each tile's maps were made from
// (a fingerprint of its source files' sizes and times, the presets, the datum and the options,
// the program's version), so that a later run rebuilds only what changed. Plain text, one item
// a line, rewritten whole (atomically) after every tile:
//
//   # Gridwell national build
//   tile SU 3f2a9c0d11e4b7a8 features=12345 warnings=2 maps=63250816
//   tile TQ 9e01c4d2a7b3f605 features=1500000 warnings=0 maps=63250833,63250834
//   device 5b7c11d0e9a2f346
//
// A line that cannot be read is ignored (its tile is built again).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct TileRecord {
    std::string fingerprint;
    std::vector<std::string> maps; // map numbers; DIR/<number>.img each
    long long features = 0;
    long long warnings = 0;
};

struct BuildManifest {
    std::map<std::string, TileRecord> tiles; // by tile name ("SU"; "GB" for no square)
    std::string device;                      // fingerprint of the last device map built
};

inline constexpr const char* kManifestName = "build-manifest.txt";

std::string manifestText(const BuildManifest& manifest);
BuildManifest parseManifest(std::string_view text);

// 64-bit FNV-1a over the pieces added (each closed by a zero byte), as 16 hex digits.
class Fingerprint {
public:
    Fingerprint& add(std::string_view text);
    Fingerprint& add(long long number) { return add(std::to_string(number)); }
    // A file's size and modification time (nanoseconds), or "missing".
    Fingerprint& addFileStamp(const std::filesystem::path& file);
    std::string hex() const;

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// The fingerprint of every "*.preset" file's name and bytes in a folder.
std::string presetsFingerprint(const std::filesystem::path& folder);

} // namespace gw
