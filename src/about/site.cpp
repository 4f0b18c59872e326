#include "about/site.h"

namespace gw {

SiteAddresses::SiteAddresses(std::string_view root) : root_(root) {
    if (root_.empty() || root_.back() != '/')
        root_.push_back('/');
}

std::string SiteAddresses::manual() const {
    return root_ + "osm/docs/Gridwell.pdf";
}
std::string SiteAddresses::online() const {
    return root_ + "osm";
}
std::string SiteAddresses::home() const {
    return root_ + "osm/index.html";
}
std::string SiteAddresses::updateFile() const {
    return root_ + "gridwellupdate.upd";
}

std::string withoutScheme(std::string_view address) {
    const auto pos = address.find("://");
    if (pos != std::string_view::npos)
        address.remove_prefix(pos + 3);
    return std::string(address);
}

} // namespace gw
