#include "about/helpmenu.h"

#include "about/infobox.h"
#include "app/mainwindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QUrl>

namespace gw {

void openInBrowser(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

HelpMenu::HelpMenu(MainWindow& f1, const SiteAddresses& site)
    : QObject(&f1), openAddress(openInBrowser), f1_(f1), site_(site) {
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
    if (index == 0)
        openAddress(site_.manual());
    else if (index == 2)
        openAddress(site_.online());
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
    UpdateDialog dialog(f1_.state.progversion, f1_.host(), site_, openAddress, &f1_);
    dialog.exec();
}

} // namespace gw
