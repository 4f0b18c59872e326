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

QFont narrowBold(double points) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

} // namespace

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

    Label9 = new QLabel(QStringLiteral("Gridwell "), this);
    named(Label9, QStringLiteral("Label9"), QStringLiteral("Gridwell"));
    Label9->setAlignment(Qt::AlignCenter);
    Label9->setFont(narrowBold(16.2));

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);

    Picture1 = new QLabel(Shape1);
    named(Picture1, QStringLiteral("Picture1"), QStringLiteral("Icon"));
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    Picture1->setPixmap(icon.pixmap(32, 32));
    Picture1->setFixedSize(32, 32);

    Label10 = new QLabel(Shape1);
    named(Label10, QStringLiteral("Label10"), QStringLiteral("Beta"));
    QFont betaFont(QStringLiteral("MS Sans Serif"));
    betaFont.setPointSizeF(10.8);
    betaFont.setBold(true);
    Label10->setFont(betaFont);
    QPalette red = Label10->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label10->setPalette(red);

    Label1 = new QLabel(Shape1);
    named(Label1, QStringLiteral("Label1"), QStringLiteral("Version"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(narrowBold(7.8));

    Label8 = new QLabel(Shape1);
    named(Label8, QStringLiteral("Label8"), QString());

    auto* middle = new QVBoxLayout(Shape1);
    auto* top = new QHBoxLayout;
    top->addWidget(Picture1);
    top->addStretch();
    top->addWidget(Label10);
    middle->addLayout(top);
    middle->addWidget(Label1);
    middle->addWidget(Label8);

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setAutoFillBackground(true);
    Shape2->setFixedHeight(40);
    Command1 = new QPushButton(QStringLiteral("OK"), Shape2);
    named(Command1, QStringLiteral("Command1"), QStringLiteral("OK"));
    auto* band = new QHBoxLayout(Shape2);
    band->addStretch();
    band->addWidget(Command1);
    band->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label9);
    layout->addWidget(Shape1);
    layout->addWidget(Shape2);
    layout->setContentsMargins(0, 8, 0, 0);

    connect(Command1, &QPushButton::clicked, this, [this] {
        closing_ = true;
        accept();
        closing_ = false;
    });
    fill();
    setFixedSize(qMax(sizeHint().width(), 280), sizeHint().height());
}

void InfoBox::fill() {
    Label10->setText(QStringLiteral("Beta "));
    Label1->setText(QString::fromStdString(aboutVersionText(state_.progversion)));
    QPalette p = Shape2->palette();
    p.setColor(QPalette::Window, QColor(62, 158, 255));
    Shape2->setPalette(p);
}

void InfoBox::reject() {}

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
    if (closing_)
        e->accept();
    else
        e->ignore();
}

} // namespace gw
