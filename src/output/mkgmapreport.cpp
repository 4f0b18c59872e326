#include "output/mkgmapreport.h"

#include "common/numtext.h"
#include "platform/shell.h"

namespace gw {

namespace {

constexpr int kPrintedLines = 12; // mkgmap's last lines shown when none was sorted

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A line (its level and source taken off) that tells what mkgmap did of its own accord in a map
// it built right. "Tile selection (0x4a) polygon for tile 11110000 cannot be written in level 0
// resolution 24, using 22 instead": the polygon that marks the map's area in the overview map
// (as a Garmin device's map list shows it) is written coarser; every map more than about 1.4
// degrees wide or high gets it, as most 100 km tiles are.
bool isNote(std::string_view text) {
    return text.rfind("Tile selection (0x4a) polygon for tile ", 0) == 0 &&
           text.find(" cannot be written in level ") != std::string_view::npos &&
           text.ends_with(" instead");
}

} // namespace

MkgmapReport classifyMkgmapOutput(const std::string& output) {
    MkgmapReport r;
    std::string firstGeneric;
    std::size_t pos = 0;
    while (pos < output.size()) {
        std::size_t end = output.find('\n', pos);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view t = trimBlanks(line);
        if (t.empty() || t.rfind("at ", 0) == 0 || t.rfind("Number of ", 0) == 0 ||
            (!line.empty() && line[0] == '\t'))
            continue;
        const bool severe = t.rfind("SEVERE", 0) == 0 || t.find("ERROR") != std::string::npos ||
                            t.find("Exception:") != std::string::npos ||
                            t.find("Error:") != std::string::npos;
        const bool warning = !severe && (t.rfind("WARNING", 0) == 0 || t.rfind("Warning", 0) == 0);
        if (!severe && !warning)
            continue;
        // "SEVERE (Main): file.mp: what" and "Warning: what" -> "file.mp: what", "what"
        std::string text(t);
        if (const auto close = text.find("): ");
            close != std::string::npos && close < 40 && text.find(" (") < close)
            text = text.substr(close + 3);
        for (const char* level : {"SEVERE: ", "ERROR: ", "Error: ", "WARNING: ", "Warning: "})
            if (text.rfind(level, 0) == 0)
                text = text.substr(std::string_view(level).size());
        if (isNote(text)) {
            r.notes.push_back(text);
            continue;
        }
        if (warning) {
            if (text.find("max-jobs") == std::string::npos) // mkgmap's note on its threads
                r.warnings.push_back(text);
            continue;
        }
        r.errors.push_back(text);
        const bool generic = text.rfind("Exiting", 0) == 0 || text == "Unexpected error";
        if (generic && firstGeneric.empty())
            firstGeneric = text;
        else if (!generic && r.reason.empty())
            r.reason = text;
    }
    if (r.reason.empty())
        r.reason = firstGeneric;
    return r;
}

std::string asSentence(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text + ".";
}

std::string mkgmapCounts(const MkgmapReport& report) {
    std::string text;
    if (!report.errors.empty())
        text = counted(report.errors.size(), "error", "errors");
    if (!report.warnings.empty())
        text +=
            (text.empty() ? "" : " and ") + counted(report.warnings.size(), "warning", "warnings");
    return text;
}

std::string mkgmapDetails(const MkgmapReport& report) {
    std::string text;
    for (const auto& e : report.errors)
        text += "mkgmap error: " + e + "\n";
    for (const auto& w : report.warnings)
        text += "mkgmap warning: " + w + "\n";
    for (const auto& n : report.notes)
        text += "mkgmap note: " + n + "\n";
    if (!text.empty())
        text.pop_back();
    return text;
}

void reportBuilt(Host& host, const std::string& built, const MkgmapReport& report) {
    const std::string counts = mkgmapCounts(report);
    if (counts.empty())
        return;
    host.messageWithDetails(asSentence(built + "; mkgmap reported " + counts),
                            mkgmapDetails(report));
}

void reportFailed(Host& host, const std::string& why, const std::string& more,
                  const MkgmapReport& report, const std::string& output) {
    std::string text = asSentence(why);
    if (!more.empty())
        text += "\n\n" + more;
    std::string details = mkgmapDetails(report);
    if (details.empty())
        details = lastLines(output, kPrintedLines);
    host.messageWithDetails(text, details);
}

} // namespace gw
