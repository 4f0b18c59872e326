#include "app/jobresult.h"

#include "app/statusline.h"
#include "common/filename.h"

namespace gw {

JobOutcome conversionOutcome(const ConversionEnd& end, bool* mapShown) {
    JobOutcome o;
    // A stopped conversion leaves the old map: the source stays the current file.
    o.currentFile = end.stopped ? end.source : end.made;
    const bool wrote = o.currentFile != end.source; // a map was made (whole or up to a fault)
    if (mapShown)
        *mapShown = wrote;
    o.caption = wrote ? o.currentFile : std::string();
    const std::string out = (end.programFolder / (baseName(end.source) + ".mp")).string();
    if (end.ok)
        o.status =
            convertedStatus(end.source, o.currentFile,
                            end.exactDatum ? std::string() : correctionAdded(end.boxes), end.note);
    else if (end.stopped)
        o.status = stoppedStatus(out);
    else if (wrote)
        o.status = convertFaultStatus(end.source, o.currentFile);
    else
        o.status = notConvertedStatus(end.source);
    // Only a file that opened joins the recent entries.
    if (end.ok && !end.fromRecentEntry)
        o.recent = end.source;
    return o;
}

JobOutcome mapReadOutcome(const MapReadEnd& end) {
    JobOutcome o;
    o.currentFile = end.path;
    // A file that was read is the one on screen (also when it holds nothing to draw).
    o.caption = end.read ? end.path : std::string();
    if (!end.read)
        o.status = notOpenedStatus(end.path);
    else if (end.stopped && end.measured)
        o.status = stoppedStatus(end.path, false);
    else
        o.status = openedStatus(end.path, end.measured);
    if (end.read && !end.fromRecentEntry)
        o.recent = end.path;
    return o;
}

JobOutcome mergeOutcome(const MergeEnd& end) {
    JobOutcome o;
    o.currentFile = end.made;
    const bool wrote = !end.stopped && end.outExists;
    o.caption = wrote ? end.out : std::string();
    if (end.stopped)
        o.status = stoppedStatus(end.out);
    else
        o.status = end.note;
    // Only a map that every file went into joins the recent entries.
    if (end.ok)
        o.recent = end.out;
    return o;
}

PassOutcome passOutcome(const PassRun& run, bool correctionApplied, bool correctionStopped) {
    PassOutcome o{correctionApplied, correctionStopped, {}};
    // An applied pass allows the IMG build, also when STOP ended it (the target is then
    // partial: correctionStopped); a check never does, nor a pass that failed. A refused one
    // (Cancel, no tile) changes nothing but a check's correctionApplied.
    if (!run.apply)
        o.correctionApplied = false;
    else if (run.end != PassEnd::Refused)
        o.correctionApplied = run.end == PassEnd::Done || run.end == PassEnd::Stopped;
    if (run.end != PassEnd::Refused)
        o.correctionStopped = run.apply && run.end == PassEnd::Stopped;

    const std::string kml = (run.programFolder / "fr0.kml").string();
    if (run.apply) {
        if (run.end == PassEnd::Done)
            o.status = appliedStatus(run.target, run.sections, run.boxes);
        else if (run.end == PassEnd::Stopped)
            o.status = stoppedPassStatus(run.target);
        else if (run.stopped)
            o.status = stoppedStatus(run.target);
        else
            o.status = notAppliedStatus(run.target);
    } else {
        if (run.stopped && run.end != PassEnd::Refused)
            o.status = stoppedStatus(kml);
        else if (run.end == PassEnd::Done)
            o.status = checkedStatus(run.source, run.sections, run.boxes, kml);
        else
            o.status = notCheckedStatus(run.source);
    }
    return o;
}

} // namespace gw
