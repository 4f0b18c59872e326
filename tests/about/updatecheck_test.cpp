// The update check's judgement, the version texts and the site's addresses.

#include "about/site.h"
#include "about/updatecheck.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

const char* const kAvailable = "An update is available!";
const char* const kNotAvailable = "No update available.";

TEST(UpdateCheck, JudgesTheLeadingNumberAgainstTheVersion) {
    const SiteAddresses site("https://site.example/");
    struct Case {
        const char* fetched;
        UpdateOutcome outcome;
        const char* message;
        bool download;
    } cases[] = {
        {"0.3", UpdateOutcome::NotAvailable, kNotAvailable, false},        // equal is not newer
        {"0.30000002", UpdateOutcome::NotAvailable, kNotAvailable, false}, // 0.3 as single
        {"0.31", UpdateOutcome::Available, kAvailable, true},
        {"1.0", UpdateOutcome::Available, kAvailable, true},
        {"0.4\r\nmore text", UpdateOutcome::Available, kAvailable, true},
        {"  0.4", UpdateOutcome::Available, kAvailable, true},
        {".4", UpdateOutcome::Available, kAvailable, true},
        {"4E-1", UpdateOutcome::Available, kAvailable, true},
        {"1e300", UpdateOutcome::Available, kAvailable, true}, // beyond single precision
        {"0.2", UpdateOutcome::NotAvailable, kNotAvailable, false},
        {"-1", UpdateOutcome::NotAvailable, kNotAvailable, false},
        {"<html><body>404 Not Found</body></html>", UpdateOutcome::NotAvailable, kNotAvailable,
         false},
        {"v0.4", UpdateOutcome::NotAvailable, kNotAvailable, false},
        {"\r\n", UpdateOutcome::NotAvailable, kNotAvailable, false},
        {"", UpdateOutcome::NoAnswer, "Check site.example/osm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fetched);
        const UpdateResult r = judgeUpdate(c.fetched, 0.3f, site);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.downloadEnabled, c.download);
    }
}

TEST(UpdateCheck, VersionTexts) {
    EXPECT_EQ(currentVersionText(0.3f), "Current Version: .3");
    EXPECT_EQ(signedGeneralForm(0.3f), " .3");
    EXPECT_EQ(signedGeneralForm(1.0f), " 1");
    EXPECT_EQ(signedGeneralForm(0.31f), " .31");
    EXPECT_EQ(signedGeneralForm(-0.5f), "-.5");
    EXPECT_EQ(signedGeneralForm(0.0f), " 0");
    EXPECT_EQ(aboutVersionText(0.3f), "Version 0.3 " + std::string(kAuthorLine));
}

TEST(SiteAddresses, FourAddressesBelowTheRoot) {
    const SiteAddresses site; // the program's own site
    EXPECT_EQ(site.root(), std::string(kSiteRoot));
    EXPECT_EQ(site.manual(), std::string(kSiteRoot) + "osm/docs/Gridwell.pdf");
    EXPECT_EQ(site.online(), std::string(kSiteRoot) + "osm");
    EXPECT_EQ(site.home(), std::string(kSiteRoot) + "osm/index.html");
    EXPECT_EQ(site.updateFile(), std::string(kSiteRoot) + "gridwellupdate.upd");

    const SiteAddresses local("http://127.0.0.1:8080"); // the final "/" is added
    EXPECT_EQ(local.updateFile(), "http://127.0.0.1:8080/gridwellupdate.upd");
    EXPECT_EQ(withoutScheme(local.online()), "127.0.0.1:8080/osm");
    EXPECT_EQ(withoutScheme("host/osm"), "host/osm");
}

} // namespace
} // namespace gw
