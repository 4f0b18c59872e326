#pragma once
// The Help menu and the two File menu entries that show the About box and the Updates window.

#include "about/site.h"
#include "about/updatedialog.h"

#include <QObject>

#include <optional>

class QAction;
class QWidget;

namespace gw {

struct AppState;
class Host;
class Shell;
class WindowServices;

class HelpMenu : public QObject {
    Q_OBJECT
public:
    // The entries of the menus it serves: Help > "Manual" (mh[0]) and "Online" (mh[2]), File >
    // "About" (mf[6]) and "Check for Updates" (mf[8]); the site is read from the program's
    // system/gridwell.ini unless one is given. Owned by `owner` (the menus); the boxes are shown
    // over `window`.
    struct Entries {
        QAction* manual = nullptr;
        QAction* online = nullptr;
        QAction* about = nullptr;
        QAction* updates = nullptr;
    };
    HelpMenu(const Entries& entries, const AppState& state, WindowServices& services,
             QWidget* window, QObject* owner,
             std::optional<SiteAddresses> siteAddresses = std::nullopt);

    // 0 opens the manual in the program's folder, 2 the site's pages; a missing manual or
    // site is told in a message instead.
    void mhClick(int index);
    void showAbout();   // Info, modally
    void showUpdates(); // updat, modally; a message when no site is set

    // Opens an address in the user's browser (openInBrowser, its failure told through the
    // window's host); tests replace it.
    UpdateDialog::OpenAddress openAddress;
    // The site; none: the one named in system/gridwell.ini when an entry is used. Tests point
    // it at a server of their own.
    std::optional<SiteAddresses> site;

private:
    SiteAddresses currentSite() const;

    const AppState& state_;
    WindowServices& services_;
    QWidget* window_;
};

// The default way to open an address: the desktop's browser or document viewer, through
// `shell`; a failure is told through `host` (naming the file for a local file's address).
void openInBrowser(const std::string& address, Shell& shell, Host& host);

} // namespace gw
