// The update check's judgement, the version texts and the site's addresses.

#include "about/site.h"
#include "about/updatecheck.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Compared exactly with the message judgeUpdate returns.
const char* const kAvailable = "An update is available!";
const char* const kNotAvailable = "No update available.";

// The leading number of the fetched text is read, even after blanks, in exponent form or with no
// digit before the point. It is judged newer only when greater than 0.3f. Text that does not start
// with a number counts as no update; only an empty text counts as no answer.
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
        // In every case Download is enabled exactly when the outcome is Available.
        const UpdateResult r = judgeUpdate(c.fetched, 0.3f, site);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.downloadEnabled, c.download);
    }
}

// The general form has a blank or a minus sign in front, no zero before the point and no ".0":
// 1.0f gives " 1". The About text keeps the zero, as "0.3".
TEST(UpdateCheck, VersionTexts) {
    EXPECT_EQ(currentVersionText(0.3f), "Current Version: .3");
    EXPECT_EQ(signedGeneralForm(0.3f), " .3");
    EXPECT_EQ(signedGeneralForm(1.0f), " 1");
    EXPECT_EQ(signedGeneralForm(0.31f), " .31");
    EXPECT_EQ(signedGeneralForm(-0.5f), "-.5");
    EXPECT_EQ(signedGeneralForm(0.0f), " 0");
    EXPECT_EQ(aboutVersionText(0.3f), "Version 0.3 " + std::string(kAuthorLine));
}

// The root ends in "/". The online page is root plus "osm", the home page is the online page plus
// "/index.html", and the update file lies directly below the root.
TEST(SiteAddresses, ThreeAddressesBelowTheRootAndNoneWithoutOne) {
    const SiteAddresses site("https://site.example/");
    EXPECT_TRUE(site.set());
    EXPECT_EQ(site.online(), "https://site.example/osm");
    EXPECT_EQ(site.home(), "https://site.example/osm/index.html");
    EXPECT_EQ(site.updateFile(), "https://site.example/gridwellupdate.upd");

    // Without a root, set() is false and every address is empty.
    const SiteAddresses none; // no site set
    EXPECT_FALSE(none.set());
    EXPECT_EQ(none.online(), "");
    EXPECT_EQ(none.updateFile(), "");

    const SiteAddresses local("http://127.0.0.1:8080"); // the final "/" is added
    EXPECT_EQ(local.updateFile(), "http://127.0.0.1:8080/gridwellupdate.upd");
    // withoutScheme drops the scheme and leaves a text that has none unchanged.
    EXPECT_EQ(withoutScheme(local.online()), "127.0.0.1:8080/osm");
    EXPECT_EQ(withoutScheme("host/osm"), "host/osm");
}

TEST(SiteAddresses, ReadFromTheSettingsFile) {
    test::TempDir dir("gw-site");
    EXPECT_EQ(siteSettingsPath(dir.path()), dir.path() / "system" / "gridwell.ini");
    EXPECT_EQ(manualPath(dir.path()), dir.path() / "manual" / "index.html");
    const auto file = dir / "gridwell.ini";
    // A missing file gives no site.
    EXPECT_FALSE(readSiteSettings(file).set()); // no file
    const struct {
        const char* text;
        const char* root; // "" for no site
    } cases[] = {
        {"site=\n", ""}, // the file as shipped
        {"site=https://a.example/maps\n", "https://a.example/maps/"},
        {"# comment\r\n  site =  http://b.example/  \r\nsite=https://c.example\r\n",
         "http://b.example/"}, // the first site line, blanks dropped
        {"site=ftp://x.example/\n", ""},
        {"site=https://x.example/a b\n", ""},
        {"site=https://x.example/\"; rm -rf /\n", ""},
        {"site=https://\n", ""},
        {"other=https://x.example/\n", ""},
    };
    // Each case overwrites the same file before it is read.
    for (const auto& c : cases) {
        test::writeBytes(file, c.text);
        const SiteAddresses site = readSiteSettings(file);
        EXPECT_EQ(site.root(), c.root) << c.text;
    }
    // The message names the settings file it was read from.
    EXPECT_EQ(noSiteMessage(file),
              "No web site is set for Gridwell. Put its address after \"site=\" in " +
                  file.string() + ".");
}

} // namespace
} // namespace gw
