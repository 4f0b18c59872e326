/*
 * Reads the site's root address from the program's settings file and derives the Online pages,
 * home page and update file addresses from it, each empty when no root is set. Also builds the
 * settings and manual paths, the no-site message and addresses without their scheme.
 */
#include "about/site.h"

#include <fstream>

namespace gw {

namespace {

// Longest settings line read; a longer one is not an address.
constexpr std::size_t kLineLimit = 2048;

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool acceptableAddress(std::string_view a) {
    if (!(a.starts_with("http://") || a.starts_with("https://")))
        return false;
    for (char c : a)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '\\')
            return false;
    return a.size() > a.find("://") + 3;
}

} // namespace

SiteAddresses::SiteAddresses(std::string_view root) : root_(root) {
    if (!root_.empty() && root_.back() != '/')
        root_.push_back('/');
}

std::string SiteAddresses::online() const {
    return set() ? root_ + "osm" : std::string();
}
std::string SiteAddresses::home() const {
    return set() ? root_ + "osm/index.html" : std::string();
}
std::string SiteAddresses::updateFile() const {
    return set() ? root_ + "gridwellupdate.upd" : std::string();
}

std::filesystem::path siteSettingsPath(const std::filesystem::path& programFolder) {
    return programFolder / "system" / "gridwell.ini";
}

SiteAddresses readSiteSettings(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return {};
    // Binary mode keeps a '\r' at line ends; trimmed() drops it.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A line over kLineLimit is skipped whole rather than cut short.
        if (line.size() > kLineLimit)
            continue;
        const std::string_view l = line;
        const auto eq = l.find('=');
        if (eq == std::string_view::npos || trimmed(l.substr(0, eq)) != "site")
            continue;
        const std::string_view value = trimmed(l.substr(eq + 1));
        // The first "site" line decides: an unacceptable value gives no site rather than falling
        // through to a later line.
        return acceptableAddress(value) ? SiteAddresses(value) : SiteAddresses();
    }
    return {};
}

std::filesystem::path manualPath(const std::filesystem::path& programFolder) {
    return programFolder / "manual" / "index.html";
}

std::string noSiteMessage(const std::filesystem::path& settingsFile) {
    return "No web site is set for Gridwell. Put its address after \"site=\" in " +
           settingsFile.string() + ".";
}

std::string withoutScheme(std::string_view address) {
    const auto pos = address.find("://");
    // Without "://" the address is returned unchanged.
    if (pos != std::string_view::npos)
        address.remove_prefix(pos + 3);
    return std::string(address);
}

} // namespace gw
