#pragma once
// The program's web site: the "Online" pages, the home page and the update file, all below one
// root address set in the program's own settings file (system/gridwell.ini, "site=..."); and
// the manual, a local HTML document in the program's folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace gw {

class SiteAddresses {
public:
    // No site: every address is empty.
    SiteAddresses() = default;
    // root: the site's root address; a missing final "/" is added.
    explicit SiteAddresses(std::string_view root);

    bool set() const { return !root_.empty(); }
    const std::string& root() const { return root_; }
    std::string online() const;     // the site's pages ("Online")
    std::string home() const;       // the home page opened by "Download"
    std::string updateFile() const; // the update file

private:
    std::string root_;
};

// The settings file of the site: `programFolder`/system/gridwell.ini.
std::filesystem::path siteSettingsPath(const std::filesystem::path& programFolder);

// The site named by the first "site=" line of the settings file (blanks around the value
// dropped). A missing or unreadable file, an empty value or one that is not an http:// or
// https:// address without blanks or control characters gives no site.
SiteAddresses readSiteSettings(const std::filesystem::path& file);

// The manual: `programFolder`/manual/index.html.
std::filesystem::path manualPath(const std::filesystem::path& programFolder);

// Shown instead of opening a page when no site is set; names the settings file.
std::string noSiteMessage(const std::filesystem::path& settingsFile);

// An address without its scheme: "https://host/osm" gives "host/osm".
std::string withoutScheme(std::string_view address);

} // namespace gw
