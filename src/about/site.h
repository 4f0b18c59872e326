#pragma once
// The maker's web site: the manual, the "Online" pages, the home page and the update file.

#include <string>
#include <string_view>

namespace gw {

// The site's root address. One constant: every address of the program is built from it.
inline constexpr std::string_view kSiteRoot = "https://gridwell.example.org/";

class SiteAddresses {
public:
    // root: the site's root address; a missing final "/" is added.
    explicit SiteAddresses(std::string_view root = kSiteRoot);

    const std::string& root() const { return root_; }
    std::string manual() const;     // the manual, a PDF document
    std::string online() const;     // the maker's pages ("Online")
    std::string home() const;       // the home page opened by "Download"
    std::string updateFile() const; // the update file

private:
    std::string root_;
};

// An address without its scheme: "https://host/osm" gives "host/osm".
std::string withoutScheme(std::string_view address);

} // namespace gw
