#include "about/helpmenu.h"

#include "about/infobox.h"
#include "common/appstate.h"
#include "platform/posixshell.h"
#include "widgets/windowservices.h"

#include <QAction>

namespace gw {

void openInBrowser(const std::string& address) {
    PosixShell shell;
    std::string ignored; // a failure of the shell is not reported
    shell.open(address, ignored);
}

HelpMenu::HelpMenu(const Entries& entries, const AppState& state, WindowServices& services,
                   QWidget* window, QObject* owner, const SiteAddresses& siteAddresses)
    : QObject(owner), openAddress(openInBrowser), site(siteAddresses), state_(state),
      services_(services), window_(window) {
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
    if (index == 0)
        openAddress(site.manual());
    else if (index == 2)
        openAddress(site.online());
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
    UpdateDialog dialog(state_.progversion, services_.host(), site, openAddress, window_);
    dialog.exec();
}

} // namespace gw
