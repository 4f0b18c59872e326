/*
 * Builds the About dialog: a centred title, a boxed middle holding the icon, a red "Beta " label,
 * the version line and an empty label, and a coloured band holding the OK button. fill() writes
 * the texts and the band colour. It runs in the constructor, on every show and on every window
 * activation, so the version line follows the current state. Only OK closes the box: reject() does
 * nothing, and closeEvent() accepts a close only while the OK handler holds closing_ raised around
 * accept().
 */
#include "about/infobox.h"

#include "about/updatecheck.h"
#include "common/appstate.h"
#include "widgets/widgetnames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace gw {

namespace {

// Asks for the first family and falls back to the second where the first is not installed.
QFont narrowBold(double points) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons.
InfoBox::InfoBox(const AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      state_(state) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Information"));
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setBold(true);
    setFont(formFont);
    setBackgroundRole(QPalette::Window);

    nameLabel_ = new QLabel(QStringLiteral("Gridwell "), this);
    named(nameLabel_, QStringLiteral("Label9"), QStringLiteral("Gridwell"));
    nameLabel_->setAlignment(Qt::AlignCenter);
    nameLabel_->setFont(narrowBold(16.2));

    middleFrame_ = new QFrame(this);
    middleFrame_->setObjectName(QStringLiteral("Shape1"));
    middleFrame_->setFrameShape(QFrame::Box);

    iconLabel_ = new QLabel(middleFrame_);
    named(iconLabel_, QStringLiteral("Picture1"), QStringLiteral("Icon"));
    // Uses the application's window icon, or the style's information icon when none is set, drawn
    // at 32 by 32.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    iconLabel_->setPixmap(icon.pixmap(32, 32));
    iconLabel_->setFixedSize(32, 32);

    betaLabel_ = new QLabel(middleFrame_);
    named(betaLabel_, QStringLiteral("Label10"), QStringLiteral("Beta"));
    QFont betaFont(QStringLiteral("MS Sans Serif"));
    betaFont.setPointSizeF(10.8);
    betaFont.setBold(true);
    betaLabel_->setFont(betaFont);
    QPalette red = betaLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    betaLabel_->setPalette(red);

    versionLabel_ = new QLabel(middleFrame_);
    named(versionLabel_, QStringLiteral("Label1"), QStringLiteral("Version"));
    versionLabel_->setAlignment(Qt::AlignCenter);
    versionLabel_->setFont(narrowBold(7.8));

    emptyLabel_ = new QLabel(middleFrame_);
    named(emptyLabel_, QStringLiteral("Label8"), QString());

    auto* middle = new QVBoxLayout(middleFrame_);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel_);
    top->addStretch();
    top->addWidget(betaLabel_);
    middle->addLayout(top);
    middle->addWidget(versionLabel_);
    middle->addWidget(emptyLabel_);

    bandFrame_ = new QFrame(this);
    bandFrame_->setObjectName(QStringLiteral("Shape2"));
    // Without filling its background, the band would not paint the Window colour that fill() puts
    // in its palette.
    bandFrame_->setAutoFillBackground(true);
    bandFrame_->setFixedHeight(40);
    okButton_ = new QPushButton(QStringLiteral("OK"), bandFrame_);
    named(okButton_, QStringLiteral("Command1"), QStringLiteral("OK"));
    auto* band = new QHBoxLayout(bandFrame_);
    band->addStretch();
    band->addWidget(okButton_);
    band->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel_);
    layout->addWidget(middleFrame_);
    layout->addWidget(bandFrame_);
    // No side or bottom margins, so the band reaches the dialog's edges.
    layout->setContentsMargins(0, 8, 0, 0);

    connect(okButton_, &QPushButton::clicked, this, [this] {
        closing_ = true;
        accept();
        closing_ = false;
    });
    // Filled before sizing so that sizeHint() accounts for the version text; the width is at least
    // 280 pixels.
    fill();
    setFixedSize(qMax(sizeHint().width(), 280), sizeHint().height());
}

void InfoBox::fill() {
    betaLabel_->setText(QStringLiteral("Beta "));
    versionLabel_->setText(QString::fromStdString(aboutVersionText(state_.programVersion)));
    QPalette p = bandFrame_->palette();
    p.setColor(QPalette::Window, QColor(62, 158, 255));
    bandFrame_->setPalette(p);
}

void InfoBox::reject() {}

// Refills on every activation, then lets QDialog handle the event as usual.
bool InfoBox::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        fill();
    return QDialog::event(e);
}

void InfoBox::showEvent(QShowEvent* e) {
    fill();
    QDialog::showEvent(e);
}

void InfoBox::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the box open for any close not started by OK.
    if (closing_)
        e->accept();
    else
        e->ignore();
}

} // namespace gw
