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

UpdateDialog::UpdateDialog(float progversion, Host& host, const SiteAddresses& site,
                           OpenAddress openAddress, QWidget* parent,
                           const platform::FetchOptions& fetch)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      host_(host), site_(site), openAddress_(std::move(openAddress)) {
    setObjectName(QStringLiteral("updat"));
    setWindowTitle(QStringLiteral("Updates"));

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    named(Label2, QStringLiteral("Label2"), QStringLiteral("Current version"));

    Shape4 = new QFrame(this);
    Shape4->setObjectName(QStringLiteral("Shape4"));
    Shape4->setFrameShape(QFrame::Box);
    Label1 = new QLabel(QStringLiteral("Label1"), Shape4);
    named(Label1, QStringLiteral("Label1"), QStringLiteral("Outcome"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont outcomeFont(QStringLiteral("MS Sans Serif"));
    outcomeFont.setPointSizeF(9.6);
    Label1->setFont(outcomeFont);
    Label1->setMinimumSize(260, 48);
    auto* frameLayout = new QVBoxLayout(Shape4);
    frameLayout->addWidget(Label1);

    Command1 = new QPushButton(QStringLiteral("Download"), this);
    named(Command1, QStringLiteral("Command1"), QStringLiteral("Download"));
    Command2 = new QPushButton(QStringLiteral("Cancel"), this);
    named(Command2, QStringLiteral("Command2"), QStringLiteral("Cancel"));
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Shape4);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &UpdateDialog::download);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    check(progversion, fetch);
    setFixedSize(sizeHint());
}

UpdateDialog::~UpdateDialog() {
    if (fetcher_) {
        closing_ = true; // the fetch ends at its next look
        fetcher_->wait();
        delete fetcher_;
    }
    if (!checked_)
        host_.busyoff();
}

void UpdateDialog::check(float progversion, const platform::FetchOptions& fetch) {
    host_.busyon();
    Label2->setText(QString::fromStdString(currentVersionText(progversion)));
    Label1->clear();
    Command1->setEnabled(false);
    platform::FetchOptions options = fetch;
    options.cancel = &closing_;
    const std::string address = site_.updateFile();
    // Never a wait on the window's thread: the outcome comes back as a queued call, which goes
    // with the window when it closes first.
    fetcher_ = QThread::create([this, address, options, progversion] {
        const std::string text = platform::fetchText(address, options);
        if (closing_.load())
            return;
        QMetaObject::invokeMethod(
            this, [this, text, progversion] { showOutcome(text, progversion); },
            Qt::QueuedConnection);
    });
    fetcher_->start();
}

void UpdateDialog::showOutcome(const std::string& text, float progversion) {
    result_ = judgeUpdate(text, progversion, site_);
    Label1->setText(QString::fromStdString(result_.message));
    Command1->setEnabled(result_.downloadEnabled);
    host_.busyoff();
    checked_ = true;
    emit checked();
}

void UpdateDialog::download() {
    host_.busyon();
    if (openAddress_)
        openAddress_(site_.home());
    host_.busyoff();
    accept();
}

} // namespace gw
