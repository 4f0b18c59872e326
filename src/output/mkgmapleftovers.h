#pragma once
// What mkgmap writes beside the map it is asked for: with one input it also makes an overview
// map and a product file in its working folder (osmmap.img, osmmap.tdb; older releases ovm_*.img
// too). When the working folder is also an IMG folder, such a file would be listed as a map.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace gw {

// A name mkgmap gives a by-product, or a device map (any letter case): osmmap.img, osmmap.tdb,
// ovm_*.img, any *.tdb, gmapsupp.img. Never a map of its own.
bool isMkgmapByproduct(std::string_view fileName);

// The by-products in a folder while mkgmap runs there: the files of by-product names (except
// gmapsupp.img, which mkgmap writes only when asked to) present when it starts are noted; when
// it is over (the object goes), every such file that is new or was rewritten meanwhile is
// removed. A file the run left untouched stays.
class MkgmapLeftovers {
public:
    explicit MkgmapLeftovers(std::filesystem::path folder);
    ~MkgmapLeftovers();
    MkgmapLeftovers(const MkgmapLeftovers&) = delete;
    MkgmapLeftovers& operator=(const MkgmapLeftovers&) = delete;

    // Removes them now (the destructor then has nothing left to do).
    void removeNew();

private:
    struct Seen {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
    };
    std::map<std::string, Seen> listNow() const;

    std::filesystem::path folder_;
    std::map<std::string, Seen> before_;
};

} // namespace gw
