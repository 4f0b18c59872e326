#pragma once
// The update check: what the Updates window shows for the text fetched from the update file,
// and the version texts of the Updates window and the About box.

#include "about/site.h"

#include <string>
#include <string_view>

namespace gw {

enum class UpdateOutcome {
    Available,    // the published version is newer
    NotAvailable, // an answer came, and its version is not newer (or it holds no number)
    NoAnswer,     // nothing was fetched
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::NoAnswer;
    std::string message;         // the outcome line of the window
    bool downloadEnabled = true; // the "Download" button
};

// Judges the fetched text: its leading number, read in single precision, against programVersion.
// An empty text means the fetch failed; the message then names the maker's pages.
UpdateResult judgeUpdate(std::string_view fetched, float programVersion, const SiteAddresses& site);

// A single-precision number in the classic general form with a blank for the sign of a
// non-negative value and no "0" before the point: 0.3 gives " .3", -1.5 gives "-1.5", 2 " 2".
std::string signedGeneralForm(float v);

// "Current Version: .3"
std::string currentVersionText(float programVersion);

// The About box: "Version 0.3 " followed by the author line.
inline constexpr std::string_view kAuthorLine = "(c) 2026 The Gridwell developers";
std::string aboutVersionText(float programVersion);

} // namespace gw
