#include "output/outputpanel.h"

#include "app/mainwindow.h"
#include "grid/correction.h"
#include "output/mkgmap.h"
#include "platform/posixshell.h"
#include "widgets/folderlist.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace gw {

namespace {

std::string text(const QLineEdit* box) {
    return box->text().toStdString();
}

} // namespace

OutputPanel::OutputPanel(MainWindow& f1)
    : QObject(&f1), f1_(f1), shell_(std::make_unique<PosixShell>()) {
    setObjectName(QStringLiteral("outputPanel"));
    connect(f1.Command8, &QPushButton::clicked, this, [this] { checkCorrection(); });
    connect(f1.Command2, &QPushButton::clicked, this, [this] { applyCorrection(); });
    connect(f1.Command6, &QPushButton::clicked, this, [this] { createImg(); });
    connect(f1.File1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { showimg(f1_.File1->row(item)); });
    connect(f1.File1, &ImgFileList::mousePressed, this, &OutputPanel::filePressed);
    connect(f1.ml[0], &QAction::triggered, this, [this] { listCommand(0); });
    connect(f1.ml[2], &QAction::triggered, this, [this] { listCommand(2); });
}

OutputPanel::~OutputPanel() = default;

void OutputPanel::gotile(bool apply) {
    GotileInput in;
    in.apply = apply;
    // A caption "-" marks no region (no tile) chosen.
    if (f1_.Label6[1]->text() != QStringLiteral("-"))
        in.region = f1_.state.regsel;
    if (f1_.Label6[2]->text() != QStringLiteral("-"))
        in.tile = f1_.state.tilesel;
    in.curfile = f1_.state.curfile;
    in.target = text(f1_.Text1);
    in.boxes = Correction{text(f1_.Text11[0]), text(f1_.Text11[1])};
    in.combo2 = f1_.Combo2->currentText().toStdString();
    in.apppath = f1_.state.apppath;
    const PassEnd end =
        gw::gotile(in, f1_.host(), *shell_, [this](const std::string& path) { f1_.updatmf(path); });
    // An applied pass allows the IMG build, also when STOP ended it; a check never does, nor
    // a pass that failed. A refused one (Cancel, no tile) changes nothing.
    if (!apply)
        f1_.state.corrdone = false;
    else if (end != PassEnd::Refused)
        f1_.state.corrdone = end == PassEnd::Done || end == PassEnd::Stopped;
    if (end != PassEnd::Refused)
        f1_.state.corrstopped = apply && end == PassEnd::Stopped;
}

void OutputPanel::checkCorrection() {
    auto guard = f1_.beginCommand();
    if (guard)
        gotile(false);
}

void OutputPanel::applyCorrection() {
    auto guard = f1_.beginCommand();
    if (guard)
        gotile(true);
}

void OutputPanel::createImg() {
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    ImgBuild b;
    b.apppath = f1_.state.apppath;
    b.imgdir = f1_.state.imgdir;
    b.jarpath = f1_.state.jarpath;
    b.mapNumberText = text(f1_.Text3);
    b.layer = f1_.Combo1->currentText().toStdString();
    b.target = text(f1_.Text1);
    b.fromStoppedPass = f1_.state.corrstopped;
    if (gw::createImg(b, f1_.state.corrdone, f1_.host(), *shell_) == ImgResult::Built)
        f1_.File1->refresh();
}

std::string OutputPanel::selectedFile() const {
    const auto items = f1_.File1->selectedItems();
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}

void OutputPanel::showimg(int row) {
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    const QListWidgetItem* item = f1_.File1->item(row);
    if (item)
        gw::showimg(f1_.state.imgdir, item->text().toStdString(), f1_.host(), *shell_);
}

void OutputPanel::listCommand(int index) {
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    if (imgListCommand(index, f1_.state.imgdir, selectedFile(), f1_.host(), *shell_))
        f1_.File1->refresh();
}

void OutputPanel::filePressed(Qt::MouseButton button, const QPoint& globalPos) {
    if (button == Qt::RightButton)
        f1_.mlist->popup(globalPos);
}

} // namespace gw
