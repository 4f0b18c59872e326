// What a finished long command does to the program's state, without a window: the current
// file, correctionApplied and correctionStopped, the caption, the status line and the recent entry.

#include "app/jobresult.h"

#include <gtest/gtest.h>

#include <string>

namespace gw {
namespace {

// Each case gives the pass kind (apply or check), how it ended, whether STOP was pressed and the
// two flags before the pass, and expects the two flags after it and the status line.
TEST(JobResult, PassSetsCorrectionAppliedAndStopped) {
    const struct {
        const char* what;
        bool apply;
        PassEnd end;
        bool stopped;
        bool doneBefore;
        bool stoppedBefore;
        bool correctionApplied;
        bool correctionStopped;
        const char* status;
    } cases[] = {
        {"apply done", true, PassEnd::Done, false, false, true, true, false,
         "Applied to /t.mp: 3 sections shifted by +0.00052, \u22120.00146"},
        {"apply stopped part way", true, PassEnd::Stopped, true, false, false, true, true,
         "STOP: /t.mp is incomplete (it holds the sections written before STOP)"},
        {"apply failed", true, PassEnd::Failed, false, true, true, false, false,
         "Not applied: /t.mp unchanged"},
        {"apply stopped before writing", true, PassEnd::Failed, true, true, false, false, false,
         "Stopped: /t.mp unchanged"},
        {"apply refused keeps both", true, PassEnd::Refused, false, true, true, true, true,
         "Not applied: /t.mp unchanged"},
        {"check done", false, PassEnd::Done, false, true, true, false, false,
         "Checked /s.mp: 3 sections shifted by +0.00052, \u22120.00146, shown as /app/fr0.kml"},
        {"check stopped", false, PassEnd::Stopped, true, true, false, false, false,
         "Stopped: /app/fr0.kml unchanged"},
        {"check refused clears correctionApplied only", false, PassEnd::Refused, true, true, true,
         false, true, "Not checked: /s.mp"},
        {"check failed", false, PassEnd::Failed, false, true, true, false, false,
         "Not checked: /s.mp"},
    };
    // Read together, the cases show that a finished apply sets correctionApplied and clears
    // correctionStopped, and an apply stopped part way sets both. A failed apply clears both even
    // when both were set, and a refused apply keeps both. Every check clears correctionApplied,
    // and only a refused check keeps correctionStopped.
    for (const auto& c : cases) {
        PassRun run;
        run.apply = c.apply;
        run.end = c.end;
        // With stopped set, a Failed end reads "Stopped: ... unchanged" instead of "Not applied",
        // because STOP came before anything was written.
        run.stopped = c.stopped;
        run.source = "/s.mp";
        run.target = "/t.mp";
        // The program folder is where a check's KML goes; a finished check names /app/fr0.kml, and
        // a stopped check reports that file unchanged.
        run.programFolder = "/app";
        run.sections = 3;
        // The boxes hold the corrections as typed; the status shows them signed, with "+" added to
        // 0.00052 and the hyphen of -0.00146 shown as the minus sign U+2212.
        run.boxes = {"0.00052", "-0.00146"};
        const PassOutcome o = passOutcome(run, c.doneBefore, c.stoppedBefore);
        EXPECT_EQ(o.correctionApplied, c.correctionApplied) << c.what;
        EXPECT_EQ(o.correctionStopped, c.correctionStopped) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
    }
}

// Each case fixes whether the conversion worked, was stopped, what file it made, whether the datum
// was exact and whether it came from a recent entry, and expects the current file, whether the map
// is shown, the caption, the status and the recent entry.
TEST(JobResult, Conversion) {
    const struct {
        const char* what;
        bool ok;
        bool stopped;
        const char* made;
        bool exactDatum;
        bool fromRecent;
        const char* currentFile;
        bool shown;
        const char* caption;
        const char* status;
        const char* recent;
    } cases[] = {
        {"converted", true, false, "/app/roads.mp", false, false, "/app/roads.mp", true,
         "/app/roads.mp",
         "Converted /d/roads.shp to /app/roads.mp: Lat +0.00052 and Lon \u22120.00146 added to "
         "every coordinate; OSGB36",
         "/d/roads.shp"},
        {"converted, exact datum adds nothing", true, false, "/app/roads.mp", true, false,
         "/app/roads.mp", true, "/app/roads.mp", "Converted /d/roads.shp to /app/roads.mp; OSGB36",
         "/d/roads.shp"},
        {"from a recent entry, which stays", true, false, "/app/roads.mp", true, true,
         "/app/roads.mp", true, "/app/roads.mp", "Converted /d/roads.shp to /app/roads.mp; OSGB36",
         ""},
        {"stopped keeps the old map", false, true, "/app/roads.mp", false, false, "/d/roads.shp",
         false, "", "Stopped: /app/roads.mp unchanged", ""},
        {"fault after the map began", false, false, "/app/roads.mp", false, false, "/app/roads.mp",
         true, "/app/roads.mp",
         "Failed: converting /d/roads.shp to /app/roads.mp (see the message)", ""},
        {"refused", false, false, "/d/roads.shp", false, false, "/d/roads.shp", false, "",
         "Not converted: /d/roads.shp", ""},
    };
    // From the cases: a conversion that worked shows the made map, and with an exact datum the
    // status leaves out the "added to every coordinate" part. STOP keeps the source as current and
    // shows nothing. A fault after the map began (made differs from source) still shows the made
    // map. A refusal (made equals source) shows nothing. The recent entry is the source only for a
    // fresh, working conversion; "OSGB36" follows after "; ".
    for (const auto& c : cases) {
        ConversionEnd end;
        end.source = "/d/roads.shp";
        end.made = c.made;
        end.programFolder = "/app";
        end.ok = c.ok;
        end.stopped = c.stopped;
        end.exactDatum = c.exactDatum;
        end.boxes = {"0.00052", "-0.00146"};
        end.note = "OSGB36";
        end.fromRecentEntry = c.fromRecent;
        // shown starts opposite to the expected value, so the check passes only if
        // conversionOutcome writes it in every case.
        bool shown = !c.shown;
        const JobOutcome o = conversionOutcome(end, &shown);
        EXPECT_EQ(o.currentFile, c.currentFile) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(o.caption, c.caption) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.recent, c.recent) << c.what;
    }
}

// currentFile is the read path in every case. An unreadable map gets no caption and no recent
// entry. STOP after something was measured reads "partly drawn", and STOP before anything was
// measured reads as "nothing to draw". Opening from a recent entry leaves recent empty, so that
// entry stays where it is.
TEST(JobResult, MapRead) {
    const struct {
        const char* what;
        bool read;
        bool measured;
        bool stopped;
        bool fromRecent;
        const char* caption;
        const char* status;
        const char* recent;
    } cases[] = {
        {"opened", true, true, false, false, "/m.mp", "Opened /m.mp", "/m.mp"},
        {"nothing to draw", true, false, false, false, "/m.mp", "Opened /m.mp: nothing to draw",
         "/m.mp"},
        {"stopped while drawing", true, true, true, false, "/m.mp", "Stopped: /m.mp partly drawn",
         "/m.mp"},
        {"stopped before anything was measured", true, false, true, false, "/m.mp",
         "Opened /m.mp: nothing to draw", "/m.mp"},
        {"unreadable", false, false, false, false, "", "Not opened: /m.mp", ""},
        {"from a recent entry", true, true, false, true, "/m.mp", "Opened /m.mp", ""},
    };
    for (const auto& c : cases) {
        // The fields in order are the path, read, measured, stopped and fromRecent.
        MapReadEnd end{"/m.mp", c.read, c.measured, c.stopped, c.fromRecent};
        const JobOutcome o = mapReadOutcome(end);
        EXPECT_EQ(o.currentFile, "/m.mp") << c.what;
        EXPECT_EQ(o.caption, c.caption) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.recent, c.recent) << c.what;
    }
}

// A working merge takes its caption and recent entry from the merged map and its status from the
// note. STOP clears the caption and reports the map unchanged. A file that failed keeps caption
// and note but no recent entry. When nothing exists, every text stays empty.
TEST(JobResult, Merge) {
    const struct {
        const char* what;
        bool ok;
        bool stopped;
        bool exists;
        const char* note;
        const char* caption;
        const char* status;
        const char* recent;
    } cases[] = {
        {"merged", true, false, true, "Merged 2 files", "/app/SU.mp", "Merged 2 files",
         "/app/SU.mp"},
        {"stopped", false, true, true, "", "", "Stopped: /app/SU.mp unchanged", ""},
        {"a file failed: the map stays out of the recent entries", false, false, true,
         "Merged 1 of 2 files", "/app/SU.mp", "Merged 1 of 2 files", ""},
        {"nothing written, nothing said", false, false, false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        // currentFile is /app/SU.mp in every case, even when nothing was written.
        MergeEnd end{"/app/SU.mp", "/app/SU.mp", c.ok, c.stopped, c.exists, c.note};
        const JobOutcome o = mergeOutcome(end);
        EXPECT_EQ(o.currentFile, "/app/SU.mp") << c.what;
        EXPECT_EQ(o.caption, c.caption) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.recent, c.recent) << c.what;
    }
}

} // namespace
} // namespace gw
