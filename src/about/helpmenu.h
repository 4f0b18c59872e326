#pragma once
// The Help menu and the two File menu entries that show the About box and the Updates window.

#include "about/site.h"
#include "about/updatedialog.h"

#include <QObject>

#include <optional>

namespace gw {

class MainWindow;

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // Connects mh[0] ("Manual"), mh[2] ("Online"), mf[6] ("About") and mf[8] ("Check for
    // Updates") of the window; the site is read from the program's system/gridwell.ini.
    explicit HelpMenu(MainWindow& f1);
    HelpMenu(MainWindow& f1, const SiteAddresses& siteAddresses);

    // 0 opens the manual in the program's folder, 2 the site's pages; a missing manual or
    // site is told in a message instead.
    void mhClick(int index);
    void showAbout();   // Info, modally
    void showUpdates(); // updat, modally; a message when no site is set

    // Opens an address in the user's browser; tests replace it.
    UpdateDialog::OpenAddress openAddress;
    // The site; none: the one named in system/gridwell.ini when an entry is used. Tests point
    // it at a server of their own.
    std::optional<SiteAddresses> site;

private:
    SiteAddresses currentSite() const;

    MainWindow& f1_;
};

// The default way to open an address: the desktop's browser or document viewer.
void openInBrowser(const std::string& address);

} // namespace gw
