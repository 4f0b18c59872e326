#pragma once
// The Help menu and the two File menu entries that show the About box and the Updates window.

#include "about/site.h"
#include "about/updatedialog.h"

#include <QObject>

namespace gw {

class MainWindow;

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // Connects mh[0] ("Manual"), mh[2] ("Online"), mf[6] ("About") and mf[8] ("Check for
    // Updates") of the window.
    explicit HelpMenu(MainWindow& f1, const SiteAddresses& siteAddresses = SiteAddresses());

    void mhClick(int index); // 0 opens the manual, 2 the maker's pages
    void showAbout();        // Info, modally
    void showUpdates();      // updat, modally

    // Opens an address in the user's browser; tests replace it.
    UpdateDialog::OpenAddress openAddress;
    // The maker's site; tests point it at a server of their own.
    SiteAddresses site;

private:
    MainWindow& f1_;
};

// The default way to open an address: the desktop's browser or document viewer.
void openInBrowser(const std::string& address);

} // namespace gw
