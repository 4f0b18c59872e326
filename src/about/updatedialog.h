#pragma once
// The Updates window (updat): compares the program's version with the one published on the
// maker's site, and offers the home page for download.

#include "about/site.h"
#include "about/updatecheck.h"
#include "platform/http.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>

class QFrame;
class QThread;
class QLabel;
class QPushButton;

namespace gw {

class Host;

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    // Opens an address in the user's browser.
    using OpenAddress = std::function<void(const std::string& address)>;

    // Builds the window and starts the update check (the window's load); the fetch runs in a
    // thread of its own and its outcome is shown when it comes (checked()). site: where the
    // update file and the home page are; openAddress: how "Download" opens the home page.
    UpdateDialog(float programVersion, Host& host, const SiteAddresses& site,
                 OpenAddress openAddress, QWidget* parent = nullptr,
                 const platform::FetchOptions& fetch = {});

    ~UpdateDialog() override;

    const UpdateResult& outcome() const { return result_; }
    // The outcome is shown.
    bool isChecked() const { return checked_; }

signals:
    // The outcome of the check is shown.
    void checked();

private:
    void check(float programVersion, const platform::FetchOptions& fetch);
    void showOutcome(const std::string& text, float programVersion);
    void download();

    // The controls; tests find them by object name (in brackets).
    QLabel* currentVersionLabel_ = nullptr; // (Label2) "Current Version: .3"
    QLabel* outcomeLabel_ = nullptr;        // (Label1) the outcome
    QFrame* outcomeFrame_ = nullptr;        // (Shape4) frames the outcome
    QPushButton* downloadButton_ = nullptr; // (Command1) "Download"
    QPushButton* cancelButton_ = nullptr;   // (Command2) "Cancel"

    Host& host_;
    SiteAddresses site_;
    OpenAddress openAddress_;
    UpdateResult result_;
    bool checked_ = false;
    std::atomic<bool> closing_{false}; // the window goes: the fetch gives up
    QThread* fetcher_ = nullptr;
};

} // namespace gw
