/*
 * Turns the fetched update text into the outcome the Updates window shows, and formats the version
 * lines of that window and the About box.
 */
#include "about/updatecheck.h"

#include "common/numtext.h"

#include <cmath>
#include <limits>

namespace gw {

namespace {

// A double in single precision; values beyond its range become infinite.
float toSingle(double d) {
    // Casting a double outside float's range is undefined behaviour, so such values become
    // infinities first.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return d < 0 ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

UpdateResult judgeUpdate(std::string_view fetched, float programVersion,
                         const SiteAddresses& site) {
    UpdateResult r;
    // Rounding to single precision makes a published "0.7" equal to a program version of 0.7f. As
    // a double, 0.7 would exceed 0.7f (about 0.699999988) and report an update.
    const auto published = toSingle(leadingNumber(fetched));
    if (published > programVersion) {
        r.outcome = UpdateOutcome::Available;
        r.message = "An update is available!";
        r.downloadEnabled = true;
    } else if (!fetched.empty()) {
        r.outcome = UpdateOutcome::NotAvailable;
        r.message = "No update available.";
        r.downloadEnabled = false;
    } else {
        r.outcome = UpdateOutcome::NoAnswer;
        // An unset site gives just "Check ".
        r.message = "Check " + withoutScheme(site.online());
        r.downloadEnabled = false;
    }
    return r;
}

std::string signedGeneralForm(float v) {
    // The settings file writes numbers in this very form, followed by one blank.
    std::string s = settingsNumber(v);
    s.pop_back();
    return s;
}

std::string currentVersionText(float programVersion) {
    return "Current Version:" + signedGeneralForm(programVersion);
}

std::string aboutVersionText(float programVersion) {
    return "Version " + shortestSingle(programVersion) + " " + std::string(kAuthorLine);
}

} // namespace gw
