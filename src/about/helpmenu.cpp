/*
 * Connects Help menu actions to opening the manual, opening the online site, the about box and the
 * update dialog. Every address goes through openAddress, which tries a PosixShell and reports a
 * failure through the host. Site addresses come from the constructor when given; otherwise they
 * are read from the settings file at each use. The about box and update dialog run only when the
 * services hand out a command guard.
 */
#include "about/helpmenu.h"

#include "about/infobox.h"
#include "common/appstate.h"
#include "common/host.h"
#include "common/textfile.h"
#include "platform/posixshell.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QUrl>

namespace gw {

// On failure a file URL is reported by its local path, so the message names a file rather than a
// URL; an empty error reads "unknown fault".
void openInBrowser(const std::string& address, Shell& shell, Host& host) {
    std::string error;
    if (shell.open(address, error))
        return;
    const QUrl url(QString::fromStdString(address));
    const std::string named =
        url.isLocalFile() ? url.toLocalFile().toStdString() : std::string(address);
    host.message(
        fileMessage(named, "cannot be opened: " + (error.empty() ? "unknown fault" : error)));
}

HelpMenu::HelpMenu(const Entries& entries, const AppState& state, WindowServices& services,
                   QWidget* window, QObject* owner, std::optional<SiteAddresses> siteAddresses)
    : QObject(owner), openAddress([this](const std::string& address) {
          PosixShell shell;
          openInBrowser(address, shell, services_.host());
      }),
      site(std::move(siteAddresses)), state_(state), services_(services), window_(window) {
    // An absent action is simply left unconnected; the manual maps to index 0 and the online site
    // to index 2.
    if (entries.manual)
        connect(entries.manual, &QAction::triggered, this, [this] { mhClick(0); });
    if (entries.online)
        connect(entries.online, &QAction::triggered, this, [this] { mhClick(2); });
    if (entries.about)
        connect(entries.about, &QAction::triggered, this, &HelpMenu::showAbout);
    if (entries.updates)
        connect(entries.updates, &QAction::triggered, this, &HelpMenu::showUpdates);
}

void HelpMenu::mhClick(int index) {
    if (!openAddress)
        return;
    if (index == 0) {
        const std::filesystem::path manual = manualPath(state_.programFolder);
        std::error_code ec;
        // The error_code overload does not throw, so both a missing file and a failed check lead
        // to the message.
        if (!std::filesystem::is_regular_file(manual, ec)) {
            services_.host().message(manual.string() + ": the manual is not there.");
            return;
        }
        openAddress(
            QUrl::fromLocalFile(QString::fromStdString(manual.string())).toString().toStdString());
    } else if (index == 2) {
        const SiteAddresses s = currentSite();
        if (!s.set()) {
            services_.host().message(noSiteMessage(siteSettingsPath(state_.programFolder)));
            return;
        }
        openAddress(s.online());
    }
}

SiteAddresses HelpMenu::currentSite() const {
    // Without a fixed site, the settings are read on each call, so edits to the file take effect
    // without a restart.
    return site ? *site : readSiteSettings(siteSettingsPath(state_.programFolder));
}

void HelpMenu::showAbout() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    InfoBox box(state_, window_);
    box.exec();
}

void HelpMenu::showUpdates() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    const SiteAddresses s = currentSite();
    if (!s.set()) {
        services_.host().message(noSiteMessage(siteSettingsPath(state_.programFolder)));
        return;
    }
    // Passing openAddress lets the dialog's links open through the same shell and error reporting.
    UpdateDialog dialog(state_.programVersion, services_.host(), s, openAddress, window_);
    dialog.exec();
}

} // namespace gw
