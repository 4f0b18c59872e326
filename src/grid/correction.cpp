#include "grid/correction.h"

#include "common/busyscope.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/datum.h"
#include "output/kml.h"
#include "polish/polish.h"
#include "polish/sectionstream.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The first bytes of a file (empty when it cannot be read): enough for its first line.
std::string fileStart(const std::string& path) {
    std::string text(256, '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

// True when `text` (blanks around it allowed) is a decimal number of at most `limit` degrees
// either way: "-1.2", "90.00000"; false for "90.00001", "180.5", "1e3" or "abc".
bool withinDegrees(std::string_view text, int limit) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    long whole = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        if (whole <= limit)
            whole = whole * 10 + (text[i] - '0');
    }
    bool fraction = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            fraction = fraction || text[i] != '0';
        }
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return digits && i == text.size() && (whole < limit || (whole == limit && !fraction));
}

// A text for a message: at most a short piece of it.
std::string shortText(std::string_view text) {
    constexpr std::size_t kShown = 24;
    return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

// Notes in `left` the first coordinate that was within the range and is written beyond it.
void checkRange(RangeLeft* left, bool latitude, std::string_view before, std::string_view after) {
    const int limit = latitude ? 90 : 180;
    if (!left || left->found || withinDegrees(after, limit) || !withinDegrees(before, limit))
        return;
    left->found = true;
    left->latitude = latitude;
    left->before = shortText(trimBlanks(before));
    left->after = shortText(after);
}

} // namespace

std::string woodlandType(std::string_view woodlandText) {
    const std::size_t x = woodlandText.find('x');
    if (x == std::string_view::npos || x == 0)
        return "0x14";
    return std::string(woodlandText.substr(x - 1, 4));
}

void correctSection(std::string& out, std::string_view section, std::string_view woodlandType,
                    double latCorr, double lonCorr, RangeLeft* left) {
    out += kTagMark;
    // The head (the text before the first "(") decides the retype; with at least four lines it
    // has a second line, the "Type=" line, to replace.
    const std::string_view head = section.substr(0, section.find('('));
    std::string typeLine;
    if (splitView(head, kCrLf).size() >= 4) {
        if (contains(head, "Woodland")) {
            typeLine = "Type=";
            typeLine += woodlandType;
        } else if (contains(head, "Water")) {
            typeLine = "Type=0x3c";
        }
    }
    std::size_t index = 0;
    forEachLine(section, [&](const PolishLine& line) {
        DataLine data;
        if (index++ == 1 && !typeLine.empty()) {
            out += typeLine;
        } else if (readDataLine(line.text, data)) {
            // Every group shifted; one without ")" or "," cannot be split into latitude and
            // longitude and is left out, with what follows it up to the next "(".
            out += data.key;
            out += data.coords.substr(0, data.coords.find('('));
            forEachGroup(
                data.coords, UnclosedGroup::Dropped,
                [&](const CoordGroup& g) {
                    out += '(';
                    std::size_t at = out.size();
                    appendFixed5CorrectedText(out, g.lat, latCorr);
                    checkRange(left, true, g.lat, std::string_view(out).substr(at));
                    out += ',';
                    at = out.size();
                    appendFixed5CorrectedText(out, g.lon, lonCorr);
                    checkRange(left, false, g.lon, std::string_view(out).substr(at));
                    out += ')';
                    out += g.after;
                },
                [](std::string_view, GroupFault) {});
        } else {
            out += line.text;
        }
        out += line.end;
    });
}

std::string correctSection(std::string_view section, std::string_view woodlandType, double latCorr,
                           double lonCorr) {
    std::string out;
    correctSection(out, section, woodlandType, latCorr, lonCorr);
    return out;
}

std::string correctionProblem(const Correction& boxes) {
    const double lat = leadingNumber(boxes.lat);
    const double lon = leadingNumber(boxes.lon);
    if (std::isfinite(lat) && std::isfinite(lon))
        return {};
    return "The correction is not a finite number (Lat: " + boxes.lat + ", Lon: " + boxes.lon +
           "). Nothing was written.";
}

std::string targetProblem(const fs::path& target) {
    if (target.empty())
        return "Please enter the name of the target file.";
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return fileMessage(target, "this is a folder, not a file.");
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, ec))
        return fileMessage(target, "its folder does not exist.");
    if (::access(folder.c_str(), W_OK) != 0)
        return fileMessage(target, "cannot be written: " + std::string(std::strerror(errno)));
    return {};
}

PassEnd writeCorrectedMap(std::string_view text, const fs::path& target,
                          std::string_view woodlandType, const Correction& boxes, Host& host) {
    SectionStream sections(text, kTagMark);
    return writeCorrectedMap(sections, target, woodlandType, boxes, host);
}

PassEnd writeCorrectedMap(SectionStream& sections, const fs::path& target,
                          std::string_view woodlandType, const Correction& boxes, Host& host) {
    const double latCorr = leadingNumber(boxes.lat);
    const double lonCorr = leadingNumber(boxes.lon);
    host.reportProgress(20);
    host.clearStop();

    if (std::string problem = correctionProblem(boxes); !problem.empty()) {
        host.message(problem);
        return PassEnd::Failed;
    }
    if (std::string problem = targetProblem(target); !problem.empty()) {
        host.message(problem);
        return PassEnd::Failed;
    }

    host.activity("Converting", true);
    BusyScope busy(host);
    const double size = static_cast<double>(std::max<std::uint64_t>(sections.size(), 1));

    try {
        // A temporary file beside the target, renamed over it at the end: it keeps the target's
        // mode, and an interrupt or a failure leaves the old target whole. The source is read
        // through its own descriptor, so the target may be the source.
        AtomicFile out(target);
        std::string_view piece;
        sections.next(piece);
        out.line(piece);
        std::string section;
        RangeLeft left;
        bool cut = false; // STOP or an interrupt ended the loop before the last section
        while (sections.next(piece)) {
            const std::uint64_t k = sections.sections();
            section.clear();
            correctSection(section, piece, woodlandType, latCorr, lonCorr, &left);
            if (left.found) {
                out.discard();
                host.message(fileMessage(
                    target, "record " + std::to_string(k) + ": the correction (Lat " +
                                shortText(boxes.lat) + ", Lon " + shortText(boxes.lon) +
                                ") would take the " + (left.latitude ? "latitude " : "longitude ") +
                                left.before + " to " + left.after + ", beyond " +
                                (left.latitude ? "90" : "180") +
                                " degrees. The target file was not changed."));
                return PassEnd::Failed;
            }
            out.line(section);
            if (host.interrupted()) {
                cut = true;
                break; // reported below
            }
            if (k % 20 != 0) {
                host.reportProgress(static_cast<double>(sections.offset()) / size * 100.0);
            } else if (host.stopRequested()) {
                cut = true;
                break;
            }
        }
        // The decision and the rename as one step: an interrupt that comes from here on is
        // delivered once the target is replaced, and the pass reports it replaced.
        const SignalsHeld held;
        if (host.interrupted()) {
            out.discard();
            host.message(fileMessage(target, "interrupted; the target file was not changed."));
            return PassEnd::Failed;
        }
        if (!cut && !sections.readWhole()) {
            out.discard();
            host.message(fileMessage(target, "the source changed while it was read; the target "
                                             "file was not changed."));
            return PassEnd::Failed;
        }
        out.commit();
        return cut ? PassEnd::Stopped : PassEnd::Done;
    } catch (const Error& e) {
        host.message(std::string(e.what()) + "\nThe target file was not changed.");
        return PassEnd::Failed;
    }
}

std::string twiceQuestion(const std::string& map) {
    return fileMessage(map, "this map is in WGS84 already (British National Grid converted "
                            "through OSTN15 with the exact datum): a correction would be "
                            "applied twice. Continue?");
}

PassEnd runCorrectionPass(const CorrectionPassInput& in, Host& host, Shell& shell,
                          const std::function<void(const std::string&)>& addRecentFile,
                          std::uint64_t* sections) {
    const std::string& source = in.currentFile;
    if (sections)
        *sections = 0;
    host.clearStop();
    if (!in.region) {
        host.message("Please select Region .");
        return PassEnd::Refused;
    }
    if (!in.tile) {
        host.message("Please select Tile.");
        return PassEnd::Refused;
    }
    std::error_code ec;
    if (source.empty() || contains(source, "*") || !fs::is_regular_file(source, ec)) {
        host.message("Please load file.");
        return PassEnd::Refused;
    }
    const fs::path target = in.apply ? fs::path(in.target) : in.programFolder / "tmp0.tmp";
    if (in.apply) {
        if (std::string problem = targetProblem(target); !problem.empty()) {
            host.message(problem);
            return PassEnd::Refused;
        }
        if (fs::exists(target, ec) && !host.askOkCancel("Replace target file with new one?"))
            return PassEnd::Refused;
    }

    host.activity("Loading...", true);
    host.showProgressBar(true);
    PassEnd end = PassEnd::Failed;
    {
        // The source is read in blocks through a descriptor opened here; the result goes to a
        // temporary file renamed over the target at the end: the target may be the source.
        std::unique_ptr<SectionStream> stream;
        try {
            stream = std::make_unique<SectionStream>(fs::path(source), kTagMark);
        } catch (const Error& e) {
            host.message(std::string(e.what()) + "\nNothing was written.");
        }
        host.clearStop();
        if (addRecentFile)
            addRecentFile(source);
        if (stream && mapAlreadyInWgs84(fileStart(source)) &&
            !host.askOkCancel(twiceQuestion(source)))
            end = PassEnd::Refused;
        else if (stream)
            end = writeCorrectedMap(*stream, target, woodlandType(in.woodlandText), in.boxes, host);
        if (stream && sections)
            *sections = stream->sections();
    }
    if (end == PassEnd::Stopped && in.apply)
        host.status(stoppedPassStatus(target.string()));
    if (end == PassEnd::Done && !in.apply) {
        host.clearStop();
        const KmlResult kml = writeKmlFileFromMap(target, in.programFolder / "fr0.kml", host);
        if (kml.written)
            runKmlViewer(in.programFolder, host, shell);
        host.hideBusy();
    }
    host.activity("", true);
    host.showProgressBar(false);
    return end;
}

} // namespace gw
