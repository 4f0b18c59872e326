/*
 * Builds the window's right-hand work area. Above are the target and woodland boxes, Apply
 * Correction and a progress bar; below are the IMG list, the layer and map number boxes, the drive
 * and folder lists and Create IMG. Each command first takes a guard from services_.beginCommand
 * and does nothing when it is false. Create IMG and the device build hand their work to
 * services_.runJob and refresh the list or status line in its completion callback. The folder list
 * decides the IMG folder: its pathChanged updates state_.imgFolder and reloads the list. The
 * settings file reads and writes the boxes through the getters and setters.
 */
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

// QString::toStdString gives the box text as UTF-8.
std::string text(const QLineEdit* box) {
    return box->text().toStdString();
}

// The progress track: a stretched grey vertical gradient.
QPixmap trackPixmap() {
    // The image is one pixel wide and 12 high and the label stretches it; the grey runs from 236
    // at row 0 down to 203 at row 11.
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
    // Blends each channel linearly, where t 0 gives a and t 1 gives b; halfway between red 205 and
    // 156 is 180.5, which qRound makes 181.
    auto mix = [](QColor a, QColor b, double t) {
        return qRgb(qRound(a.red() + (b.red() - a.red()) * t),
                    qRound(a.green() + (b.green() - a.green()) * t),
                    qRound(a.blue() + (b.blue() - a.blue()) * t));
    };
    img.setPixel(0, 0, qRgb(201, 201, 201));
    // i/5 runs from 0 to 1, so row 1 is exactly the pale colour and row 6 exactly 156,205,237.
    for (int i = 0; i < 6; ++i)
        img.setPixel(0, 1 + i, mix(QColor(205, 245, 255), QColor(156, 205, 237), i / 5.0));
    // i/6 runs from 0 to 1 over rows 7 to 13, from 0,127,210 to 28,162,225.
    for (int i = 0; i < 7; ++i)
        img.setPixel(0, 7 + i, mix(QColor(0, 127, 210), QColor(28, 162, 225), i / 6.0));
    img.setPixel(0, 14, qRgb(158, 158, 158));
    return QPixmap::fromImage(img);
}

} // namespace

// shell_ is owned here and serves the list commands that run directly; work given to runJob gets
// its Shell from the job instead.
OutputPanel::OutputPanel(AppState& state, WindowServices& services, QWidget* parent)
    // Areas 3 and 4 one above the other.
    : WorkArea(8736, 36, 4968, 7248, parent), state_(state), services_(services),
      shell_(std::make_unique<PosixShell>()) {
    setObjectName(QStringLiteral("outputPanel"));
    // The top background spans 36 to 3300 and the lower one 3336 to 7284, the extents of the two
    // areas.
    addBackground(4, 8736, 36, 4944, 3264);
    addBackground(2, 8772, 3336, 4932, 3948);
    // These must run before the connects below, which use the widgets and menu entries they
    // create.
    buildTarget();
    buildImg();
    connect(applyButton_, &QPushButton::clicked, this, &OutputPanel::applyClicked);
    connect(createImgButton_, &QPushButton::clicked, this, [this] { createImg(); });
    connect(imgList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openImg(imgList_->row(item)); });
    connect(imgList_, &ImgFileList::mousePressed, this, &OutputPanel::filePressed);
    connect(imgList_, &ImgFileList::menuRequested, this,
            [this](const QPoint& globalPos) { imgListMenu_->popup(globalPos); });
    // Entries 1 and 3 are separators, so only 0, 2 and 4 get handlers; 0 and 2 pass the same index
    // to imgListCommand.
    connect(imgListEntries_[0], &QAction::triggered, this, [this] { listCommand(0); });
    connect(imgListEntries_[2], &QAction::triggered, this, [this] { listCommand(2); });
    connect(imgListEntries_[4], &QAction::triggered, this, [this] { buildForDevice(); });
    // The folder list's path change then reaches folderChanged, which sets the IMG folder and the
    // list.
    connect(driveList_, &DriveList::driveChanged, this,
            [this](const QString& drive) { folderList_->setPath(drive); });
    connect(folderList_, &FolderList::pathChanged, this, &OutputPanel::folderChanged);
    // eventFilter drops non-digit keys; the validator below also covers pasted text, which arrives
    // without a key event.
    mapNumberBox_->installEventFilter(this);
    // At most eight digits, also when pasted (blanks around them, as a restored number may
    // have, are kept).
    mapNumberBox_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*[0-9]{0,8}\\s*")), mapNumberBox_));
}

OutputPanel::~OutputPanel() = default;

void OutputPanel::buildTarget() {
    WorkArea* a = this;
    area3Number_ = areaNumber(a, 3, QStringLiteral("3"), 9024, 324);

    bottomFrame_ =
        named(new QFrame(a), QStringLiteral("fraBottomFrame"), QStringLiteral("Progress"));
    bottomFrame_->setGeometry(at(11412, 156, 1790, 228));
    bottomFrame_->setFrameStyle(QFrame::NoFrame);
    progressTrack_ = named(new QLabel(bottomFrame_), QStringLiteral("backprog"),
                           QStringLiteral("Progress track"));
    progressTrack_->setGeometry(twipsRect(0, 12, 1788, 180));
    progressTrack_->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Stretches the 1-by-12 gradient over the whole track.
    progressTrack_->setScaledContents(true);
    progressTrack_->setPixmap(trackPixmap());
    progressBar_ = named(new QLabel(bottomFrame_), QStringLiteral("progimage"),
                         QStringLiteral("Progress bar"));
    // The bar starts zero wide; setProgress gives it a width and keeps this height.
    progressBar_->setGeometry(twipsRect(36, 48, 0, 132));
    progressBar_->setScaledContents(true);
    progressBar_->setPixmap(barPixmap());

    activityLabel_ = named(new QLabel(QStringLiteral("Loading..."), a), QStringLiteral("Label9"),
                           QStringLiteral("Activity"));
    activityLabel_->setGeometry(at(11040, 564, 1860, 348));
    activityLabel_->setFont(arial(7.8, true));
    activityLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setColours(activityLabel_, QColor(0, 0, 128));
    // Hidden until setActivity shows it.
    activityLabel_->hide();

    targetBox_ = textBox(a, QStringLiteral("Text1"), QStringLiteral("Target"),
                         QStringLiteral("Target File"), at(9960, 1068, 3420, 288));
    captions_[2] =
        captionBefore(a, element("Label2", 2), QStringLiteral("Target"), 9048, 1092, targetBox_);

    woodlandBox_ = comboBox(a, QStringLiteral("Combo2"), QStringLiteral("Woodland"),
                            QStringLiteral("Combo2"), at(10008, 1524, 3288, 288));
    captions_[0] = captionBefore(a, element("Label2", 0), QStringLiteral("Woodland"), 8916, 1572,
                                 woodlandBox_);

    applyButton_ = button(a, QStringLiteral("Command2"), QStringLiteral("&Apply Correction"),
                          at(11184, 2280, 1848, 540));
}

void OutputPanel::buildImg() {
    WorkArea* a = this;
    area4Number_ = areaNumber(a, 2, QStringLiteral("4"), 9024, 3384);

    imgList_ = named(new ImgFileList(a), QStringLiteral("File1"), QStringLiteral("IMG files"));
    imgList_->setGeometry(at(9132, 3876, 1872, 2952));

    // The box starts at "10", the same layer that layerText falls back to when the leading number
    // is 0 or missing.
    layerBox_ = comboBox(a, QStringLiteral("Combo1"), QStringLiteral("Layer:"),
                         QStringLiteral("10"), at(12120, 3756, 708, 288));
    imgCaptions_[0] =
        captionBefore(a, element("Label1", 0), QStringLiteral("Layer:"), 11400, 3780, layerBox_);
    // The starting number has eight digits, so mapNumberOk accepts it as it stands.
    mapNumberBox_ = textBox(a, QStringLiteral("Text3"), QStringLiteral("img:"),
                            QStringLiteral("11110000"), at(12120, 4176, 936, 288));
    imgCaptions_[1] =
        captionBefore(a, element("Label1", 1), QStringLiteral("img:"), 11364, 4212, mapNumberBox_);

    driveList_ = named(new DriveList(a), QStringLiteral("Drive1"), QStringLiteral("Drive"));
    driveList_->setGeometry(at(11628, 4572, 1740, 288));
    folderList_ = named(new FolderList(a), QStringLiteral("Dir1"), QStringLiteral("Folder"));
    folderList_->setGeometry(at(11616, 4872, 1728, 1584));

    createImgButton_ = button(a, QStringLiteral("Command6"), QStringLiteral("&Create IMG"),
                              at(11604, 6696, 1668, 444));

    // The pop-up menu of File1 (the right button, the context-menu key or Shift+F10 on the
    // list); the window may show its entries in a menu of its own too.
    imgListMenu_ = named(new QMenu(QStringLiteral("mlist"), this), QStringLiteral("mlist"),
                         QStringLiteral("mlist"));
    imgListEntries_[0] = imgListMenu_->addAction(QStringLiteral("Display (on GPSMapEdit)"));
    imgListEntries_[1] = imgListMenu_->addSeparator();
    imgListEntries_[2] = imgListMenu_->addAction(QStringLiteral("Delete"));
    imgListEntries_[3] = imgListMenu_->addSeparator();
    imgListEntries_[4] = imgListMenu_->addAction(QStringLiteral("Build for Device..."));
    // Separators get object names too, so each name matches its index in imgListEntries_.
    for (std::size_t i = 0; i < imgListEntries_.size(); ++i)
        imgListEntries_[i]->setObjectName(element("ml", static_cast<int>(i)));
}

// ---- Start-up and the settings file ----

void OutputPanel::setLayerItems(const std::vector<std::string>& items) {
    // Items are appended to those already there, and the text shown before is put back, so loading
    // the list does not change the chosen layer.
    const QString current = layerBox_->currentText();
    for (const std::string& item : items)
        layerBox_->addItem(QString::fromStdString(item));
    layerBox_->setCurrentText(current);
}

void OutputPanel::setWoodlandTypes() {
    woodlandBox_->clear();
    woodlandBox_->addItems({QStringLiteral("Forest (City Park:0x17)"),
                            QStringLiteral("Wood (National Park:0x15)"),
                            QStringLiteral("Scrub (0x4f)"), QStringLiteral("Forest (0x50)")});
    // The four types each carry their code in brackets; Forest (0x50) is shown first.
    woodlandBox_->setEditText(QStringLiteral("Forest (0x50)"));
}

void OutputPanel::keepWoodlandWithCode() {
    // A text without "0x", that is with no type code, is replaced by the City Park type.
    if (!woodlandBox_->currentText().contains(QStringLiteral("0x")))
        woodlandBox_->setEditText(QStringLiteral("Forest (City Park:0x17)"));
    QPalette pal = woodlandBox_->palette();
    pal.setColor(QPalette::Base, QColor(140, 189, 84));
    pal.setColor(QPalette::Button, QColor(140, 189, 84));
    woodlandBox_->setPalette(pal);
    // The line edit has a palette of its own, so it gets the green separately.
    if (woodlandBox_->lineEdit())
        woodlandBox_->lineEdit()->setPalette(pal);
}

QString OutputPanel::target() const {
    return targetBox_->text();
}
void OutputPanel::setTarget(const QString& t) {
    targetBox_->setText(t);
}
QString OutputPanel::woodland() const {
    return woodlandBox_->currentText();
}
void OutputPanel::setWoodland(const QString& t) {
    woodlandBox_->setCurrentText(t);
}
QString OutputPanel::mapNumber() const {
    return mapNumberBox_->text();
}
void OutputPanel::setMapNumber(const QString& t) {
    mapNumberBox_->setText(t);
}

void OutputPanel::showImgDir(const QString& folder) {
    driveList_->refresh();
    driveList_->selectDriveOf(folder);
    folderList_->setPath(folder); // its change sets imgFolder and File1
}

void OutputPanel::showImgFiles(const QString& folder) {
    imgList_->setFolder(folder);
}

void OutputPanel::folderChanged(const QString& folder) {
    if (folder != QString::fromStdString(state_.imgFolder)) // the same folder keeps its bytes
        state_.imgFolder = folder.toStdString();
    // The list is reloaded even when the folder is unchanged.
    imgList_->setFolder(folder);
}

// ---- Progress ----

double OutputPanel::progressTrackWidth() const {
    return progressTrack_->width() - 10.0 / kWindowTwipsPerPixel;
}

void OutputPanel::setProgressVisible(bool visible) {
    progressBar_->setVisible(visible);
}

void OutputPanel::setProgress(double percent) {
    // A NaN or infinite percent leaves the bar as it is.
    if (!std::isfinite(percent))
        return;
    // With a usable width of 120 pixels, 50 % gives 60 and 150 % gives 180.
    const double width = percent / 100.0 * progressTrackWidth();
    // Above 100 % the bar runs past the track and the frame clips it.
    const double capped = std::min(width, 32767.0);
    // Bounding the width to 0..32767 before rounding keeps the conversion to int in range; a
    // negative percent gives a zero width.
    progressBar_->resize(static_cast<int>(std::lround(std::max(capped, 0.0))),
                         progressBar_->height());
}

void OutputPanel::setActivity(const QString& caption, bool visible) {
    activityLabel_->setText(caption);
    activityLabel_->setVisible(visible);
}

// ---- Commands ----

void OutputPanel::createImg() {
    // When the guard is false the command does nothing; otherwise it is held until this function
    // returns.
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    // The build is copied by value from the state and the boxes now, so the job uses the settings
    // of the click even if they change while mkgmap runs.
    ImgBuild b;
    b.programFolder = state_.programFolder;
    b.imgFolder = state_.imgFolder;
    b.mkgmapJar = state_.mkgmapJar;
    b.mapNumberText = text(mapNumberBox_);
    b.layer = layerBox_->currentText().toStdString();
    b.target = text(targetBox_);
    b.fromStoppedPass = state_.correctionStopped;
    const bool correctionApplied = state_.correctionApplied;
    // mkgmap runs in the window's job; the map list and the status line follow at its end.
    auto result = std::make_shared<ImgResult>(ImgResult::Failed);
    // The job and its completion callback share one result through the pointer, and Failed stays
    // if the job never sets it. gw:: is needed because the member createImg would otherwise hide
    // the free function inside the lambda.
    services_.runJob(
        [b, correctionApplied, result](Host& host, Shell& shell) {
            *result = gw::createImg(b, correctionApplied, host, shell);
        },
        [this, b, result] { showImgResult(b, *result); });
}

void OutputPanel::showImgResult(const ImgBuild& b, ImgResult result) {
    // Only a built map reloads the list.
    if (result == ImgResult::Built)
        imgList_->refresh();
    // The command's last word on the status line, worded as the window's other commands.
    const std::string img =
        (std::filesystem::path(b.imgFolder) / (std::string(trimBlanks(b.mapNumberText)) + ".img"))
            .string();
    // The status names the map file the number stands for; folder /maps with " 11110000 " gives
    // /maps/11110000.img, because the blanks the box allows are trimmed.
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
    const auto items = imgList_->selectedItems();
    // Gives the first selected row's file name, or empty when nothing is selected, which
    // imgListCommand answers with its prompt.
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}

void OutputPanel::openImg(int row) {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    // item is null for a row out of range, such as -1, and then nothing opens.
    const QListWidgetItem* item = imgList_->item(row);
    // gw:: picks the free function that the member openImg hides.
    if (item)
        gw::openImg(state_.imgFolder, item->text().toStdString(), services_.host(), *shell_);
}

void OutputPanel::listCommand(int index) {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    // A true result means the folder's files changed, for example after Delete, so the list is
    // reloaded.
    if (imgListCommand(index, state_.imgFolder, selectedFile(), services_.host(), *shell_))
        imgList_->refresh();
}

// Only the right button opens the menu here; the context-menu key arrives through menuRequested
// instead.
void OutputPanel::filePressed(Qt::MouseButton button, const QPoint& globalPos) {
    if (button == Qt::RightButton)
        imgListMenu_->popup(globalPos);
}

void OutputPanel::buildForDevice() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    DeviceMapDialog dialog(services_.host(), *shell_, state_.imgFolder, state_.programFolder,
                           window());
    dialog.setJarPath(state_.mkgmapJar);
    // The dialog's builds also run as window jobs; after each one the dialog's own callback runs
    // first, then the list is reloaded.
    dialog.setJobRunner(
        [this](std::function<void(Host&, Shell&)> work, std::function<void()> done) {
            services_.runJob(std::move(work), [this, done = std::move(done)] {
                // done may be an empty std::function, so it is called only when set.
                if (done)
                    done();
                imgList_->refresh(); // the device map and its overview are in the IMG folder
            });
        });
    dialog.exec();
    // exec returns when the dialog closes, and the list is reloaded then whether or not a build
    // ran.
    imgList_->refresh(); // the device map and its overview are in the IMG folder
}

// ---- The map number box takes digits only ----

bool OutputPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the map number box are filtered; all other events go to the base class
    // below.
    if (watched == mapNumberBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        const bool backspace = key->key() == Qt::Key_Backspace;
        // Keys without text, such as the arrows or Home, and Tab and Backtab, are not characters
        // and pass untouched.
        const bool character = (!t.isEmpty() || backspace) && key->key() != Qt::Key_Tab &&
                               key->key() != Qt::Key_Backtab;
        // Backspace also passes, so digits can still be erased.
        if (!character || backspace)
            return false;
        const QChar c = t.at(0);
        const bool digit = t.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Returning true swallows the key: "7" gets through, but "a" or a key whose text has two
        // characters is swallowed; a key whose text starts with the backspace character passes.
        return !digit && c != QLatin1Char('\b'); // anything else never reaches the box
    }
    return WorkArea::eventFilter(watched, event);
}

} // namespace gw
