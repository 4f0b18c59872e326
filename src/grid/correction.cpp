#include "grid/correction.h"

#include "common/busyscope.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/datum.h"
#include "output/kml.h"
#include "polish/polish.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kTag = "[PO";

// True when the number a text begins with is written without exponent in at most 15 digits:
// its double then reads back unchanged from the general number form, so the fast form gives
// the bytes of fixed5Text(addCorrection(text, correction)).
bool shortPlainNumber(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    int digits = 0;
    bool dot = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
        return false;
    return digits >= 1 && digits <= 15;
}

// fnlat / fnlon written in the "0.00000" form, appended to out.
void appendShifted(std::string& out, std::string_view text, double correction) {
    if (shortPlainNumber(text))
        appendFixed5Corrected(out, leadingNumber(text), correction);
    else
        out += fixed5Text(addCorrection(text, correction));
}

} // namespace

std::string woodtype(std::string_view combo2Text) {
    const std::size_t x = combo2Text.find('x');
    if (x == std::string_view::npos || x == 0)
        return "0x14";
    return std::string(combo2Text.substr(x - 1, 4));
}

void add_(std::string& out, std::string_view section, std::string_view woodtype, double latCorr,
          double lonCorr) {
    out += kTag;
    // The head (the text before the first "(") decides the retype; with at least four lines it
    // has a second line, the "Type=" line, to replace.
    const std::string_view head = section.substr(0, section.find('('));
    std::string typeLine;
    if (splitView(head, kCrLf).size() >= 4) {
        if (contains(head, "Woodland")) {
            typeLine = "Type=";
            typeLine += woodtype;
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
                    appendShifted(out, g.lat, latCorr);
                    out += ',';
                    appendShifted(out, g.lon, lonCorr);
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

std::string add_(std::string_view section, std::string_view woodtype, double latCorr,
                 double lonCorr) {
    std::string out;
    add_(out, section, woodtype, latCorr, lonCorr);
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

PassEnd convert2(std::string_view text, const fs::path& target, std::string_view woodtype,
                 const Correction& boxes, Host& host) {
    const double latCorr = leadingNumber(boxes.lat);
    const double lonCorr = leadingNumber(boxes.lon);
    host.progr(20);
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
    const PolishSections sections(text, SectionCut::AtTag);
    const std::size_t n = sections.count();

    try {
        // A temporary file beside the target, renamed over it at the end: it keeps the target's
        // mode, and an interrupt or a failure leaves the old target whole.
        AtomicFile out(target);
        out.line(sections.head());
        std::string section;
        for (std::size_t k = 1; k <= n; ++k) {
            section.clear();
            add_(section, sections.section(k), woodtype, latCorr, lonCorr);
            out.line(section);
            if (host.interrupted()) {
                out.discard();
                host.message(fileMessage(target, "interrupted; the target file was not changed."));
                return PassEnd::Failed;
            }
            if (k % 20 != 0)
                host.progr(static_cast<double>(k) / static_cast<double>(n) * 100.0);
            else if (host.stopflag())
                break;
        }
        if (host.interrupted()) {
            out.discard();
            host.message(fileMessage(target, "interrupted; the target file was not changed."));
            return PassEnd::Failed;
        }
        out.commit();
    } catch (const Error& e) {
        host.message(std::string(e.what()) + "\nThe target file was not changed.");
        return PassEnd::Failed;
    }
    return host.stopflag() ? PassEnd::Stopped : PassEnd::Done;
}

std::string twiceQuestion(const std::string& map) {
    return fileMessage(map, "this map is in WGS84 already (British National Grid converted "
                            "through OSTN15 with the exact datum): a correction would be "
                            "applied twice. Continue?");
}

PassEnd gotile(const GotileInput& in, Host& host, Shell& shell,
               const std::function<void(const std::string&)>& updatmf) {
    const std::string& source = in.curfile;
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
    const fs::path target = in.apply ? fs::path(in.target) : in.apppath / "tmp0.tmp";
    if (in.apply) {
        if (std::string problem = targetProblem(target); !problem.empty()) {
            host.message(problem);
            return PassEnd::Refused;
        }
        if (fs::exists(target, ec) && !host.askOkCancel("Replace target file with new one?"))
            return PassEnd::Refused;
    }

    host.activity("Loading...", true);
    host.barvis(true);
    PassEnd end = PassEnd::Failed;
    {
        // The source is read whole before anything is written: the target may be the source.
        std::string text = loadtext(source, &host);
        const auto size = fs::file_size(source, ec);
        host.clearStop();
        if (updatmf)
            updatmf(source);
        if (ec || size != text.size())
            host.message(fileMessage(source, "could not be read whole; nothing was written."));
        else if (mapAlreadyInWgs84(text) && !host.askOkCancel(twiceQuestion(source)))
            end = PassEnd::Refused;
        else
            end = convert2(text, target, woodtype(in.combo2), in.boxes, host);
    }
    if (end == PassEnd::Stopped && in.apply)
        host.status(stoppedPassStatus(target.string()));
    if (end == PassEnd::Done && !in.apply) {
        const std::string shifted = loadtext(target, &host);
        host.clearStop();
        const KmlResult kml = convgoog(shifted, in.apppath / "fr0.kml", host);
        if (kml.written)
            runGE(in.apppath, host, shell);
        host.busyoff();
    }
    host.activity("", true);
    host.barvis(false);
    return end;
}

} // namespace gw
