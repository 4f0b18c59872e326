#pragma once
// The Help menu and the two File menu entries that show the About box and the Updates window.

#include "about/site.h"
#include "about/updatedialog.h"

#include <QObject>

class QAction;
class QWidget;

namespace gw {

struct AppState;
class WindowServices;

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // The entries of the menus it serves: Help > "Manual" (mh[0]) and "Online" (mh[2]), File >
    // "About" (mf[6]) and "Check for Updates" (mf[8]). Owned by `owner` (the menus); the boxes
    // are shown over `window`.
    struct Entries {
        QAction* manual = nullptr;
        QAction* online = nullptr;
        QAction* about = nullptr;
        QAction* updates = nullptr;
    };
    HelpMenu(const Entries& entries, const AppState& state, WindowServices& services,
             QWidget* window, QObject* owner, const SiteAddresses& siteAddresses = SiteAddresses());

    void mhClick(int index); // 0 opens the manual, 2 the maker's pages
    void showAbout();        // Info, modally
    void showUpdates();      // updat, modally

    // Opens an address in the user's browser; tests replace it.
    UpdateDialog::OpenAddress openAddress;
    // The maker's site; tests point it at a server of their own.
    SiteAddresses site;

private:
    const AppState& state_;
    WindowServices& services_;
    QWidget* window_;
};

// The default way to open an address: the desktop's browser or document viewer.
void openInBrowser(const std::string& address);

} // namespace gw
