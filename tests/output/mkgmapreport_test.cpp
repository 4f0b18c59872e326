// mkgmap's printed output sorted into errors and warnings (lines as Debian's mkgmap 4905 prints
// them), and how a build reports it: one sentence first, the messages as details.

#include "output/mkgmapreport.h"

#include "common/fakehost.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::FakeHost;

// Each case feeds one printed output to classifyMkgmapOutput and names the errors, warnings,
// reason and notes it must yield. Going by the cases, a "SEVERE (...)" line becomes an error with
// its prefix cut off, and a "Warning:" line becomes a warning. A Java exception line is an error
// while its "\tat" trace lines are dropped, and "WARNING (global)" lines about max-jobs are left
// out. Lines may end in LF or CR LF.
TEST(MkgmapReport, OutputIsSortedIntoErrorsAndWarnings) {
    const struct {
        const char* what;
        const char* output;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        const char* reason;
        // Defaults to empty so that cases without notes can stop after the reason.
        std::vector<std::string> notes = {};
    } cases[] = {
        {"a clean build",
         "Mkgmap version 4905\nTime started: Sun Dec 13 14:31:47 UTC 2026\n"
         "Number of MapFailedExceptions: 0\nNumber of ExitExceptions: 0\n"
         "Time finished: Sun Dec 13 14:31:49 UTC 2026\nTotal time taken: 1 second\n",
         {},
         {},
         ""},
        {"a map spanning three degrees: built right, its SEVERE line on the tile selection "
         "polygon is a note",
         "Mkgmap version 4905\nNumber of MapFailedExceptions: 0\n"
         "SEVERE (OverviewBuilder): Tile selection (0x4a) polygon for tile 11110000 cannot be "
         "written in level 0 resolution 24, using 22 instead\nNumber of ExitExceptions: 0\n",
         {},
         {},
         "",
         {"Tile selection (0x4a) polygon for tile 11110000 cannot be written in level 0 "
          "resolution 24, using 22 instead"}},
        {"the note beside a real error: the error is the reason",
         "SEVERE (OverviewBuilder): Tile selection (0x4a) polygon for tile 11110000 cannot be "
         "written in level 0 resolution 24, using 20 instead\r\n"
         "SEVERE (Main): a.mp: bad polygon\r\n"
         "SEVERE (OverviewBuilder): Tile selection (0x4a) polygon for tile 1 is odd\r\n",
         {"a.mp: bad polygon", "Tile selection (0x4a) polygon for tile 1 is odd"},
         {},
         "a.mp: bad polygon",
         {"Tile selection (0x4a) polygon for tile 11110000 cannot be written in level 0 "
          "resolution 24, using 20 instead"}},
        {"a missing input",
         "Mkgmap version 4905\nWARNING (global): Setting max-jobs to 2\n"
         "SEVERE (Main): nothere.mp: input file 'nothere.mp' doesn't exist\n"
         "Number of MapFailedExceptions: 0\n"
         "SEVERE (global): Exiting - if you want to carry on regardless, use the --keep-going "
         "option\nNumber of ExitExceptions: 1\n",
         {"nothere.mp: input file 'nothere.mp' doesn't exist",
          "Exiting - if you want to carry on regardless, use the --keep-going option"},
         {},
         "nothere.mp: input file 'nothere.mp' doesn't exist"},
        {"a coordinate that is no number: the exception, not its trace, is the reason",
         "SEVERE (global): Unexpected error\r\n"
         "java.lang.NumberFormatException: For input string: \"abc\"\r\n"
         "\tat java.base/jdk.internal.math.FloatingDecimal.readJavaFormatString("
         "FloatingDecimal.java:2054)\r\n"
         "\tat uk.me.parabola.mkgmap.reader.polish.PolishMapDataSource.makeCoord("
         "PolishMapDataSource.java:871)\r\n"
         "SEVERE (global): Exiting due to unexpected error\r\nNumber of ExitExceptions: 1\r\n",
         {"Unexpected error", "java.lang.NumberFormatException: For input string: \"abc\"",
          "Exiting due to unexpected error"},
         {},
         "java.lang.NumberFormatException: For input string: \"abc\""},
        {"the TYP compiler's warning; the note on threads is left out",
         "WARNING (global): It is recommended that max-jobs be no greater that the number of "
         "processor cores\nMkgmap version 4905\nWARNING (global): Setting max-jobs to 2\n"
         "Warning: tag 'Bogus' not known\n"
         "SEVERE (global): Exiting - if you want to carry on regardless, use the --keep-going "
         "option\n",
         {"Exiting - if you want to carry on regardless, use the --keep-going option"},
         {"tag 'Bogus' not known"},
         "Exiting - if you want to carry on regardless, use the --keep-going option"},
    };
    for (const auto& c : cases) {
        // A tile selection line that ends in "using N instead" is kept as a note, not an error, so
        // the spanning map has no reason; the same prefix without that ending stays an error. The
        // reason is the first error, except that a Java exception line wins over the "Unexpected
        // error" line before it.
        const MkgmapReport r = classifyMkgmapOutput(c.output);
        EXPECT_EQ(r.errors, c.errors) << c.what;
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(r.notes, c.notes) << c.what;
    }
}

// reportBuilt stays silent when there are no errors and no warnings, even if there are notes.
// Otherwise one message gives the counts, singular or plural as in "1 error and 2 warnings". The
// details list errors, then warnings, then notes, each line prefixed with its kind.
TEST(MkgmapReport, ABuiltMapIsReportedOnlyWithErrorsOrWarnings) {
    const struct {
        std::vector<std::string> errors, warnings;
        const char* message; // empty: none
        const char* details;
        std::vector<std::string> notes = {};
    } cases[] = {
        {{}, {}, "", ""},
        {{}, {}, "", "", {"Tile selection (0x4a) polygon ... using 22 instead"}},
        {{},
         {"w1"},
         "The map was built: /img/11110000.img; mkgmap reported 1 warning.",
         "mkgmap warning: w1\nmkgmap note: n1",
         {"n1"}},
        {{},
         {"tag 'Bogus' not known"},
         "The map was built: /img/11110000.img; mkgmap reported 1 warning.",
         "mkgmap warning: tag 'Bogus' not known"},
        {{"Tile selection cannot be written"},
         {"w1", "w2"},
         "The map was built: /img/11110000.img; mkgmap reported 1 error and 2 warnings.",
         "mkgmap error: Tile selection cannot be written\nmkgmap warning: w1\n"
         "mkgmap warning: w2"},
        {{"e1", "e2"},
         {},
         "The map was built: /img/11110000.img; mkgmap reported 2 errors.",
         "mkgmap error: e1\nmkgmap error: e2"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        MkgmapReport r;
        r.errors = c.errors;
        r.warnings = c.warnings;
        r.notes = c.notes;
        reportBuilt(host, "The map was built: /img/11110000.img", r);
        // An empty expected message means no box at all, so the details are not checked for that
        // case.
        if (*c.message == '\0') {
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(host.details, std::vector<std::string>{c.details});
    }
}

TEST(MkgmapReport, AFailureSaysWhyFirst) {
    FakeHost host;
    // Classified first, so r.reason is "a.mp: bad" and r holds one error and one warning for the
    // details.
    MkgmapReport r = classifyMkgmapOutput("SEVERE (Main): a.mp: bad\nWarning: odd\n");
    // The notice is added after a blank line, and the last argument, the printed output, is not
    // shown because the report has messages of its own.
    reportFailed(host, "The map was not built: " + r.reason + ".", "Old notice.", r, "ignored");
    // Printed lines that mkgmap did not mark stand in for the details.
    reportFailed(host, "The map was not built: exit status 1", {}, {},
                 "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\nl12\nl13\n");
    // The second message gets a full stop added, while the first, already ending in one, gets no
    // second one.
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"The map was not built: a.mp: bad.\n\nOld notice.",
                                        "The map was not built: exit status 1."}));
    // With an empty report the printed output stands in for the details: of its thirteen lines
    // only the last twelve are kept, without the trailing newline.
    EXPECT_EQ(host.details,
              (std::vector<std::string>{"mkgmap error: a.mp: bad\nmkgmap warning: odd",
                                        "l2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\nl12\nl13"}));
}

// PlainHost routes messageWithDetails back to the Host base version, which has no details box. It
// puts the details after the text and a blank line, and an empty details text leaves the text
// alone.
TEST(MkgmapReport, AHostWithoutADetailsBoxAppendsTheDetails) {
    struct PlainHost : FakeHost {
        void messageWithDetails(const std::string& text, const std::string& more) override {
            Host::messageWithDetails(text, more);
        }
    } host;
    host.messageWithDetails("Built.", "mkgmap warning: w");
    host.messageWithDetails("Built.", "");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Built.\n\nmkgmap warning: w", "Built."}));
}

} // namespace
} // namespace gw
