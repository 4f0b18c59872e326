#include "about/helpmenu.h"

#include "about/infobox.h"
#include "app/mainwindow.h"
#include "platform/posixshell.h"

#include <QAction>
#include <QUrl>

namespace gw {

void openInBrowser(const std::string& address) {
    PosixShell shell;
    std::string ignored; // a failure of the shell is not reported
    shell.open(address, ignored);
}

HelpMenu::HelpMenu(MainWindow& f1, const SiteAddresses& siteAddresses) : HelpMenu(f1) {
    site = siteAddresses;
}

HelpMenu::HelpMenu(MainWindow& f1) : QObject(&f1), openAddress(openInBrowser), f1_(f1) {
    if (f1.mh[0])
        connect(f1.mh[0], &QAction::triggered, this, [this] { mhClick(0); });
    if (f1.mh[2])
        connect(f1.mh[2], &QAction::triggered, this, [this] { mhClick(2); });
    if (f1.mf[6])
        connect(f1.mf[6], &QAction::triggered, this, &HelpMenu::showAbout);
    if (f1.mf[8])
        connect(f1.mf[8], &QAction::triggered, this, &HelpMenu::showUpdates);
}

void HelpMenu::mhClick(int index) {
    if (!openAddress)
        return;
    if (index == 0) {
        const std::filesystem::path manual = manualPath(f1_.state.apppath);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(manual, ec)) {
            f1_.host().message(manual.string() + ": the manual is not there.");
            return;
        }
        openAddress(
            QUrl::fromLocalFile(QString::fromStdString(manual.string())).toString().toStdString());
    } else if (index == 2) {
        const SiteAddresses s = currentSite();
        if (!s.set()) {
            f1_.host().message(noSiteMessage(siteSettingsPath(f1_.state.apppath)));
            return;
        }
        openAddress(s.online());
    }
}

SiteAddresses HelpMenu::currentSite() const {
    return site ? *site : readSiteSettings(siteSettingsPath(f1_.state.apppath));
}

void HelpMenu::showAbout() {
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    InfoBox box(f1_.state, &f1_);
    box.exec();
}

void HelpMenu::showUpdates() {
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    const SiteAddresses s = currentSite();
    if (!s.set()) {
        f1_.host().message(noSiteMessage(siteSettingsPath(f1_.state.apppath)));
        return;
    }
    UpdateDialog dialog(f1_.state.progversion, f1_.host(), s, openAddress, &f1_);
    dialog.exec();
}

} // namespace gw
