/*
 * Builds the Updates window and, from the constructor, checks for an update on a worker thread.
 * check() shows the busy state and starts a thread that fetches the update file. Its result comes
 * back as a queued call to showOutcome(), which judges the text, shows the message, enables
 * Download as judged, clears the busy state and emits checked(). closing_ serves as the fetch's
 * cancel flag and also stops a result from being posted once the window is being destroyed.
 * Download opens the home page through the given function and accepts the window.
 */
#include "about/updatedialog.h"

#include "common/host.h"
#include "widgets/widgetnames.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace gw {

namespace {} // namespace

UpdateDialog::UpdateDialog(float programVersion, Host& host, const SiteAddresses& site,
                           OpenAddress openAddress, QWidget* parent,
                           const platform::FetchOptions& fetch)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      host_(host), site_(site), openAddress_(std::move(openAddress)) {
    setObjectName(QStringLiteral("updat"));
    setWindowTitle(QStringLiteral("Updates"));

    currentVersionLabel_ = new QLabel(QStringLiteral("Label2"), this);
    named(currentVersionLabel_, QStringLiteral("Label2"), QStringLiteral("Current version"));

    outcomeFrame_ = new QFrame(this);
    outcomeFrame_->setObjectName(QStringLiteral("Shape4"));
    outcomeFrame_->setFrameShape(QFrame::Box);
    outcomeLabel_ = new QLabel(QStringLiteral("Label1"), outcomeFrame_);
    named(outcomeLabel_, QStringLiteral("Label1"), QStringLiteral("Outcome"));
    outcomeLabel_->setAlignment(Qt::AlignCenter);
    outcomeLabel_->setWordWrap(true);
    QFont outcomeFont(QStringLiteral("MS Sans Serif"));
    outcomeFont.setPointSizeF(9.6);
    outcomeLabel_->setFont(outcomeFont);
    outcomeLabel_->setMinimumSize(260, 48);
    auto* frameLayout = new QVBoxLayout(outcomeFrame_);
    frameLayout->addWidget(outcomeLabel_);

    downloadButton_ = new QPushButton(QStringLiteral("Download"), this);
    named(downloadButton_, QStringLiteral("Command1"), QStringLiteral("Download"));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    named(cancelButton_, QStringLiteral("Command2"), QStringLiteral("Cancel"));
    // With auto-default off, Enter does not press Download or Cancel.
    downloadButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(downloadButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(currentVersionLabel_);
    layout->addWidget(outcomeFrame_);
    layout->addLayout(buttons);

    connect(downloadButton_, &QPushButton::clicked, this, &UpdateDialog::download);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // Checked before sizing so the version line is in the size hint; the outcome label's minimum
    // size keeps room for the later message.
    check(programVersion, fetch);
    setFixedSize(sizeHint());
}

UpdateDialog::~UpdateDialog() {
    // The thread captures this, so it must have finished before the members go.
    if (fetcher_) {
        closing_ = true; // the fetch ends at its next look
        fetcher_->wait();
        delete fetcher_;
    }
    // When no outcome was shown, the busy state from check() is still on and is cleared here.
    if (!checked_)
        host_.hideBusy();
}

void UpdateDialog::check(float programVersion, const platform::FetchOptions& fetch) {
    host_.showBusy();
    currentVersionLabel_->setText(QString::fromStdString(currentVersionText(programVersion)));
    outcomeLabel_->clear();
    // Download stays off until an outcome enables it.
    downloadButton_->setEnabled(false);
    platform::FetchOptions options = fetch;
    // The copy's cancel points at this window's flag, which the destructor raises.
    options.cancel = &closing_;
    // The address is built here and captured by value, so the thread does not read site_.
    const std::string address = site_.updateFile();
    // Never a wait on the window's thread: the outcome comes back as a queued call, which goes
    // with the window when it closes first.
    fetcher_ = QThread::create([this, address, options, programVersion] {
        const std::string text = platform::fetchText(address, options);
        if (closing_.load())
            return;
        QMetaObject::invokeMethod(
            this, [this, text, programVersion] { showOutcome(text, programVersion); },
            Qt::QueuedConnection);
    });
    fetcher_->start();
}

void UpdateDialog::showOutcome(const std::string& text, float programVersion) {
    result_ = judgeUpdate(text, programVersion, site_);
    outcomeLabel_->setText(QString::fromStdString(result_.message));
    downloadButton_->setEnabled(result_.downloadEnabled);
    host_.hideBusy();
    checked_ = true;
    emit checked();
}

void UpdateDialog::download() {
    host_.showBusy();
    if (openAddress_)
        openAddress_(site_.home());
    host_.hideBusy();
    accept();
}

} // namespace gw
