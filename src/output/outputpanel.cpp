#include "output/outputpanel.h"

#include "common/appstate.h"
#include "common/numtext.h"
#include "output/devicemapdialog.h"
#include "output/mkgmap.h"
#include "platform/posixshell.h"
#include "widgets/folderlist.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace gw {

namespace {

std::string text(const QLineEdit* box) {
    return box->text().toStdString();
}

// The progress track: a stretched grey vertical gradient.
QPixmap trackPixmap() {
    QImage img(1, 12, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const int grey = 236 - y * 3;
        img.setPixel(0, y, qRgb(grey, grey, grey));
    }
    return QPixmap::fromImage(img);
}

// The progress bar: 15 rows from the top, grey 201, pale blue fading, mid blue brightening,
// grey 158.
QPixmap barPixmap() {
    QImage img(1, 15, QImage::Format_RGB32);
    auto mix = [](QColor a, QColor b, double t) {
        return qRgb(qRound(a.red() + (b.red() - a.red()) * t),
                    qRound(a.green() + (b.green() - a.green()) * t),
                    qRound(a.blue() + (b.blue() - a.blue()) * t));
    };
    img.setPixel(0, 0, qRgb(201, 201, 201));
    for (int i = 0; i < 6; ++i)
        img.setPixel(0, 1 + i, mix(QColor(205, 245, 255), QColor(156, 205, 237), i / 5.0));
    for (int i = 0; i < 7; ++i)
        img.setPixel(0, 7 + i, mix(QColor(0, 127, 210), QColor(28, 162, 225), i / 6.0));
    img.setPixel(0, 14, qRgb(158, 158, 158));
    return QPixmap::fromImage(img);
}

} // namespace

OutputPanel::OutputPanel(AppState& state, WindowServices& services, QWidget* parent)
    // Areas 3 and 4 one above the other.
    : WorkArea(8736, 36, 4968, 7248, parent), state_(state), services_(services),
      shell_(std::make_unique<PosixShell>()) {
    setObjectName(QStringLiteral("outputPanel"));
    addBackground(4, 8736, 36, 4944, 3264);
    addBackground(2, 8772, 3336, 4932, 3948);
    buildTarget();
    buildImg();
    connect(Command2_, &QPushButton::clicked, this, &OutputPanel::applyClicked);
    connect(Command6_, &QPushButton::clicked, this, [this] { createImg(); });
    connect(File1_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { showimg(File1_->row(item)); });
    connect(File1_, &ImgFileList::mousePressed, this, &OutputPanel::filePressed);
    connect(ml_[0], &QAction::triggered, this, [this] { listCommand(0); });
    connect(ml_[2], &QAction::triggered, this, [this] { listCommand(2); });
    connect(ml_[4], &QAction::triggered, this, [this] { buildForDevice(); });
    connect(Drive1_, &DriveList::driveChanged, this,
            [this](const QString& drive) { Dir1_->setPath(drive); });
    connect(Dir1_, &FolderList::pathChanged, this, &OutputPanel::folderChanged);
    Text3_->installEventFilter(this);
    // At most eight digits, also when pasted (blanks around them, as a restored number may
    // have, are kept).
    Text3_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*[0-9]{0,8}\\s*")), Text3_));
}

OutputPanel::~OutputPanel() = default;

void OutputPanel::buildTarget() {
    WorkArea* a = this;
    Label7_3_ = areaNumber(a, 3, QStringLiteral("3"), 9024, 324);

    fraBottomFrame_ =
        named(new QFrame(a), QStringLiteral("fraBottomFrame"), QStringLiteral("Progress"));
    fraBottomFrame_->setGeometry(at(11412, 156, 1790, 228));
    fraBottomFrame_->setFrameStyle(QFrame::NoFrame);
    backprog_ = named(new QLabel(fraBottomFrame_), QStringLiteral("backprog"),
                      QStringLiteral("Progress track"));
    backprog_->setGeometry(twipsRect(0, 12, 1788, 180));
    backprog_->setFrameStyle(QFrame::Box | QFrame::Plain);
    backprog_->setScaledContents(true);
    backprog_->setPixmap(trackPixmap());
    progimage_ = named(new QLabel(fraBottomFrame_), QStringLiteral("progimage"),
                       QStringLiteral("Progress bar"));
    progimage_->setGeometry(twipsRect(36, 48, 0, 132));
    progimage_->setScaledContents(true);
    progimage_->setPixmap(barPixmap());

    Label9_ = named(new QLabel(QStringLiteral("Loading..."), a), QStringLiteral("Label9"),
                    QStringLiteral("Activity"));
    Label9_->setGeometry(at(11040, 564, 1860, 348));
    Label9_->setFont(arial(7.8, true));
    Label9_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setColours(Label9_, QColor(0, 0, 128));
    Label9_->hide();

    Text1_ = textBox(a, QStringLiteral("Text1"), QStringLiteral("Target"),
                     QStringLiteral("Target File"), at(9960, 1068, 3420, 288));
    Label2_[2] =
        captionBefore(a, element("Label2", 2), QStringLiteral("Target"), 9048, 1092, Text1_);

    Combo2_ = comboBox(a, QStringLiteral("Combo2"), QStringLiteral("Woodland"),
                       QStringLiteral("Combo2"), at(10008, 1524, 3288, 288));
    Label2_[0] =
        captionBefore(a, element("Label2", 0), QStringLiteral("Woodland"), 8916, 1572, Combo2_);

    Command2_ = button(a, QStringLiteral("Command2"), QStringLiteral("Apply Correction"),
                       at(11184, 2280, 1848, 540));
}

void OutputPanel::buildImg() {
    WorkArea* a = this;
    Label7_2_ = areaNumber(a, 2, QStringLiteral("4"), 9024, 3384);

    File1_ = named(new ImgFileList(a), QStringLiteral("File1"), QStringLiteral("IMG files"));
    File1_->setGeometry(at(9132, 3876, 1872, 2952));

    Combo1_ = comboBox(a, QStringLiteral("Combo1"), QStringLiteral("Layer:"), QStringLiteral("10"),
                       at(12120, 3756, 708, 288));
    Label1_[0] =
        captionBefore(a, element("Label1", 0), QStringLiteral("Layer:"), 11400, 3780, Combo1_);
    Text3_ = textBox(a, QStringLiteral("Text3"), QStringLiteral("img:"), QStringLiteral("11110000"),
                     at(12120, 4176, 936, 288));
    Label1_[1] =
        captionBefore(a, element("Label1", 1), QStringLiteral("img:"), 11364, 4212, Text3_);

    Drive1_ = named(new DriveList(a), QStringLiteral("Drive1"), QStringLiteral("Drive"));
    Drive1_->setGeometry(at(11628, 4572, 1740, 288));
    Dir1_ = named(new FolderList(a), QStringLiteral("Dir1"), QStringLiteral("Folder"));
    Dir1_->setGeometry(at(11616, 4872, 1728, 1584));

    Command6_ = button(a, QStringLiteral("Command6"), QStringLiteral("Create IMG"),
                       at(11604, 6696, 1668, 444));

    // The pop-up menu of File1; never in the menu bar.
    mlist_ = named(new QMenu(QStringLiteral("mlist"), this), QStringLiteral("mlist"),
                   QStringLiteral("mlist"));
    ml_[0] = mlist_->addAction(QStringLiteral("Display (on GPSMapEdit)"));
    ml_[1] = mlist_->addSeparator();
    ml_[2] = mlist_->addAction(QStringLiteral("Delete"));
    ml_[3] = mlist_->addSeparator();
    ml_[4] = mlist_->addAction(QStringLiteral("Build for Device..."));
    for (std::size_t i = 0; i < ml_.size(); ++i)
        ml_[i]->setObjectName(element("ml", static_cast<int>(i)));
}

// ---- Start-up and the settings file ----

void OutputPanel::setLayerItems(const std::vector<std::string>& items) {
    const QString current = Combo1_->currentText();
    for (const std::string& item : items)
        Combo1_->addItem(QString::fromStdString(item));
    Combo1_->setCurrentText(current);
}

void OutputPanel::setWoodlandTypes() {
    Combo2_->clear();
    Combo2_->addItems({QStringLiteral("Forest (City Park:0x17)"),
                       QStringLiteral("Wood (National Park:0x15)"), QStringLiteral("Scrub (0x4f)"),
                       QStringLiteral("Forest (0x50)")});
    Combo2_->setEditText(QStringLiteral("Forest (0x50)"));
}

void OutputPanel::keepWoodlandWithCode() {
    if (!Combo2_->currentText().contains(QStringLiteral("0x")))
        Combo2_->setEditText(QStringLiteral("Forest (City Park:0x17)"));
    QPalette pal = Combo2_->palette();
    pal.setColor(QPalette::Base, QColor(140, 189, 84));
    pal.setColor(QPalette::Button, QColor(140, 189, 84));
    Combo2_->setPalette(pal);
    if (Combo2_->lineEdit())
        Combo2_->lineEdit()->setPalette(pal);
}

QString OutputPanel::target() const {
    return Text1_->text();
}
void OutputPanel::setTarget(const QString& t) {
    Text1_->setText(t);
}
QString OutputPanel::woodland() const {
    return Combo2_->currentText();
}
void OutputPanel::setWoodland(const QString& t) {
    Combo2_->setCurrentText(t);
}
QString OutputPanel::mapNumber() const {
    return Text3_->text();
}
void OutputPanel::setMapNumber(const QString& t) {
    Text3_->setText(t);
}

void OutputPanel::showImgDir(const QString& folder) {
    Drive1_->refresh();
    Drive1_->selectDriveOf(folder);
    Dir1_->setPath(folder); // its change sets imgdir and File1
}

void OutputPanel::showImgFiles(const QString& folder) {
    File1_->setFolder(folder);
}

void OutputPanel::folderChanged(const QString& folder) {
    if (folder != QString::fromStdString(state_.imgdir)) // the same folder keeps its bytes
        state_.imgdir = folder.toStdString();
    File1_->setFolder(folder);
}

// ---- Progress ----

double OutputPanel::progressTrackWidth() const {
    return backprog_->width() - 10.0 / kWindowTwipsPerPixel;
}

void OutputPanel::setProgressVisible(bool visible) {
    progimage_->setVisible(visible);
}

void OutputPanel::setProgress(double percent) {
    if (!std::isfinite(percent))
        return;
    const double width = percent / 100.0 * progressTrackWidth();
    // Above 100 % the bar runs past the track and the frame clips it.
    const double capped = std::min(width, 32767.0);
    progimage_->resize(static_cast<int>(std::lround(std::max(capped, 0.0))), progimage_->height());
}

void OutputPanel::setActivity(const QString& caption, bool visible) {
    Label9_->setText(caption);
    Label9_->setVisible(visible);
}

// ---- Commands ----

void OutputPanel::createImg() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    ImgBuild b;
    b.apppath = state_.apppath;
    b.imgdir = state_.imgdir;
    b.jarpath = state_.jarpath;
    b.mapNumberText = text(Text3_);
    b.layer = Combo1_->currentText().toStdString();
    b.target = text(Text1_);
    b.fromStoppedPass = state_.corrstopped;
    const bool corrdone = state_.corrdone;
    // mkgmap runs in the window's job; the map list and the status line follow at its end.
    auto result = std::make_shared<ImgResult>(ImgResult::Failed);
    services_.runJob(
        [b, corrdone, result](Host& host, Shell& shell) {
            *result = gw::createImg(b, corrdone, host, shell);
        },
        [this, b, result] { showImgResult(b, *result); });
}

void OutputPanel::showImgResult(const ImgBuild& b, ImgResult result) {
    if (result == ImgResult::Built)
        File1_->refresh();
    // The command's last word on the status line, worded as the window's other commands.
    const std::string img =
        (std::filesystem::path(b.imgdir) / (std::string(trimBlanks(b.mapNumberText)) + ".img"))
            .string();
    switch (result) {
    case ImgResult::Built:
        services_.host().status("Built " + img);
        break;
    case ImgResult::Stopped:
        services_.host().status("Stopped: " + img + " not built");
        break;
    case ImgResult::Refused:
    case ImgResult::Failed:
        services_.host().status("Not built: " + img);
        break;
    }
}

std::string OutputPanel::selectedFile() const {
    const auto items = File1_->selectedItems();
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}

void OutputPanel::showimg(int row) {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    const QListWidgetItem* item = File1_->item(row);
    if (item)
        gw::showimg(state_.imgdir, item->text().toStdString(), services_.host(), *shell_);
}

void OutputPanel::listCommand(int index) {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    if (imgListCommand(index, state_.imgdir, selectedFile(), services_.host(), *shell_))
        File1_->refresh();
}

void OutputPanel::filePressed(Qt::MouseButton button, const QPoint& globalPos) {
    if (button == Qt::RightButton)
        mlist_->popup(globalPos);
}

void OutputPanel::buildForDevice() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    DeviceMapDialog dialog(services_.host(), *shell_, state_.imgdir, state_.apppath, window());
    dialog.setJarPath(state_.jarpath);
    dialog.setJobRunner(
        [this](std::function<void(Host&, Shell&)> work, std::function<void()> done) {
            services_.runJob(std::move(work), [this, done = std::move(done)] {
                if (done)
                    done();
                File1_->refresh(); // the device map and its overview are in the IMG folder
            });
        });
    dialog.exec();
    File1_->refresh(); // the device map and its overview are in the IMG folder
}

// ---- The map number box takes digits only ----

bool OutputPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text3_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        const bool backspace = key->key() == Qt::Key_Backspace;
        const bool character = (!t.isEmpty() || backspace) && key->key() != Qt::Key_Tab &&
                               key->key() != Qt::Key_Backtab;
        if (!character || backspace)
            return false;
        const QChar c = t.at(0);
        const bool digit = t.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        return !digit && c != QLatin1Char('\b'); // anything else never reaches the box
    }
    return WorkArea::eventFilter(watched, event);
}

} // namespace gw
