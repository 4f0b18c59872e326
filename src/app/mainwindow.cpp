// The main window f1: start-up and closing, the File menu, STOP, the IMG folder lists and the
// services every command uses. The controls themselves are built in mainwindow_layout.cpp.

#include "app/mainwindow.h"

#include "about/helpmenu.h"
#include "app/filemenu.h"
#include "app/previewbox.h"
#include "app/settingsdialog.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/datum.h"
#include "grid/datumbutton.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "preview/plotmp.h"
#include "widgets/folderlist.h"
#include "widgets/shapes.h"
#include "widgets/tilelabel.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>

#include <exception>
#include <filesystem>
#include <system_error>

// The resources live in a static library: they are registered before the first use.
static void initResources() {
    Q_INIT_RESOURCE(gridwell);
}

namespace gw {

// ---- CommandGuard ----

CommandGuard::CommandGuard(bool* running) {
    if (running && !*running) {
        running_ = running;
        *running_ = true;
    }
}

CommandGuard::CommandGuard(CommandGuard&& other) noexcept : running_(other.running_) {
    other.running_ = nullptr;
}

CommandGuard& CommandGuard::operator=(CommandGuard&& other) noexcept {
    if (this != &other) {
        if (running_)
            *running_ = false;
        running_ = other.running_;
        other.running_ = nullptr;
    }
    return *this;
}

CommandGuard::~CommandGuard() {
    if (running_)
        *running_ = false;
}

// ---- MainWindow ----

namespace {

// The client area holds every control; the menu bar and the status bar lie outside it.
constexpr int kClientWidthTwips = 13740;
constexpr int kClientHeightTwips = 7350;

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// Menu captions show "&" literally.
QString menuCaption(const std::string& path) {
    return fromUtf8(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

MainWindow::MainWindow(const QString& appFolder, QWidget* parent)
    : QMainWindow(parent), qthost_(*this) {
    initResources();
    setObjectName(QStringLiteral("f1"));
    setAccessibleName(QStringLiteral("Gridwell"));
    setAccessibleDescription(QStringLiteral("f1"));
    setWindowTitle(QStringLiteral("Gridwell"));
    setWindowIcon(QIcon(QStringLiteral(":/gridwell.png")));
    // Fixed border, minimise allowed, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("client"));
    area_->setFont(sansSerif(8));
    QPalette pal = area_->palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    area_->setPalette(pal);
    area_->setAutoFillBackground(true);
    area_->setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));
    setCentralWidget(area_);

    // The areas' backgrounds lie below every control.
    struct AreaSpec {
        int index, x, y, w, h;
    };
    for (const AreaSpec& s :
         {AreaSpec{3, 48, 36, 8664, 3252}, AreaSpec{0, 84, 3336, 8664, 3960},
          AreaSpec{4, 8736, 36, 4944, 3264}, AreaSpec{2, 8772, 3336, 4932, 3948}}) {
        auto* f = new ShapeFrame(QColor(224, 224, 224), QColor(64, 64, 64), false, area_);
        f->setObjectName(QStringLiteral("Shape1_%1").arg(s.index));
        f->setAccessibleName(QStringLiteral("Area"));
        f->setAccessibleDescription(f->objectName());
        f->setGeometry(twipsRect(s.x, s.y, s.w, s.h));
        Shape1[static_cast<std::size_t>(s.index)] = f;
    }
    buildArea1();
    buildArea2();
    buildArea3();
    buildArea4();
    buildMenus();
    buildStatusBar();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, [this] { stopflag = true; });
    connect(Command5, &QPushButton::clicked, this, [this] { open(); });
    connect(p1, &PreviewBox::mouseMoved, this, &MainWindow::onPreviewMouse);
    connect(Drive1, &DriveList::driveChanged, this, &MainWindow::onDriveChanged);
    connect(Dir1, &FolderList::pathChanged, this, &MainWindow::onFolderChanged);

    // Controllers of the work areas, one line each; they connect themselves to the controls,
    // every one of which exists from here on.
    tilePicker = new TilePicker(*this);
    new HelpMenu(*this);
    new SettingsMenu(*this);
    new OutputPanel(*this);
    new DatumButton(*this);

    startup(appFolder);
}

MainWindow::~MainWindow() {
    qthost_.busyoff();
}

Host& MainWindow::host() {
    return qthost_;
}

CommandGuard MainWindow::beginCommand() {
    CommandGuard guard(&commandRunning_);
    if (!guard)
        QApplication::beep();
    return guard;
}

double MainWindow::progressTrackWidth() const {
    return backprog->width() - 10.0 / kWindowTwipsPerPixel;
}

void MainWindow::runStartupStep(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qthost_.message(e.what());
    } catch (...) {
        qthost_.message(std::string("Start-up step failed: ") + what);
    }
}

void MainWindow::startup(const QString& appFolder) {
    // 1. The program's folder; the IMG folder starts there.
    runStartupStep("apppath", [&] {
        QString folder = appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder;
        if (appFolder.isEmpty() && !QFileInfo(folder).isWritable()) {
            // An installed program cannot write beside itself: use the per-user data folder.
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(folder);
        }
        folder = QDir::cleanPath(QDir(folder).absolutePath());
        state.apppath = std::filesystem::path(folder.toStdString());
        state.imgdir = folder.toStdString();
    });
    const QString app = fromUtf8(state.apppath.string());

    // 2-4. crlf, quote and labcol are constants of AppState. The shapefile view starts unfitted.
    shape.view.xscale = 1.0;
    shape.view.yscale = 1.0;
    shape.view.viewset = 0;

    // 5. The target file box.
    Text1->setText(app + QStringLiteral("/untitled.mp"));

    // 6. The folder of the settings file.
    runStartupStep("system", [&] {
        std::error_code ec;
        std::filesystem::create_directories(state.apppath / "system", ec);
        if (ec)
            qthost_.message(fileMessage(state.apppath / "system", ec.message()));
    });

    // 7. The region list.
    runStartupStep("setuplist", [&] { tilePicker->setuplist(); });

    // 8. The IMG file list shows the program's folder.
    File1->setFolder(app);

    // 9. Layer items, tile labels 1 to 99 and the default correction tables.
    runStartupStep("setdat", [&] { tilePicker->setdat(); });

    // 10. No region selected.
    state.regsel = -1;

    // 11. The woodland types.
    Combo2->clear();
    Combo2->addItems({QStringLiteral("Forest (City Park:0x17)"),
                      QStringLiteral("Wood (National Park:0x15)"), QStringLiteral("Scrub (0x4f)"),
                      QStringLiteral("Forest (0x50)")});
    Combo2->setEditText(QStringLiteral("Forest (0x50)"));

    // 12. The settings file lays the saved values over the defaults.
    runStartupStep("loaddata", [&] {
        std::error_code ec;
        if (std::filesystem::exists(state.apppath / "system" / "dadodo.dat", ec)) {
            tilePicker->loaddata(state.apppath / "system" / "dadodo.dat");
        }
    });
    refreshRecentMenu();

    // 13. A woodland text survives only when it names a type code.
    if (!Combo2->currentText().contains(QStringLiteral("0x")))
        Combo2->setEditText(QStringLiteral("Forest (City Park:0x17)"));

    // 14. The version is this program's, whatever the settings file held; no tile selected.
    state.progversion = 0.3f;
    state.tilesel = -1;

    // 15. The woodland box's colour.
    {
        QPalette pal = Combo2->palette();
        pal.setColor(QPalette::Base, QColor(140, 189, 84));
        pal.setColor(QPalette::Button, QColor(140, 189, 84));
        Combo2->setPalette(pal);
        if (Combo2->lineEdit())
            Combo2->lineEdit()->setPalette(pal);
    }

    // 16. The progress bar is hidden.
    barvis(false);

    // 17. The drive and folder lists show the IMG folder.
    runStartupStep("imgdir", [&] { showImgDir(fromUtf8(state.imgdir)); });

    // 18. Fonts of the list views.
    lv1->setFont(arial(8));
    lv1->verticalHeader()->setDefaultSectionSize(lv1->fontMetrics().height() + 2);
    lv2->setFont(arial(10));

    // 19. The striped background of the region list.
    runStartupStep("lvbackground", [&] { tilePicker->lvbackground(lv2, 1); });
}

// ---- Services ----

bool MainWindow::saveval() {
    if (!state.dirty)
        return false;
    if (qthost_.askYesNo("New values have not been saved.Do you wish to save them first?"))
        return true;
    state.dirty = false;
    return false;
}

void MainWindow::updatmf(const std::string& path) {
    gw::updatmf(state.recent, path);
    refreshRecentMenu();
}

void MainWindow::refreshRecentMenu() {
    for (std::size_t i = 0; i < state.recent.size(); ++i)
        mf[12 + i]->setText(menuCaption(state.recent[i]));
}

// ---- File menu ----

void MainWindow::fileMenu(int index) {
    switch (index) {
    case 2:
        open();
        break;
    case 10:
        close();
        break;
    case 12:
    case 13:
    case 14:
    case 15:
        openRecent(index);
        break;
    default: // "Save" and the separators do nothing; About and Updates have their own handlers
        break;
    }
}

void MainWindow::open() {
    auto guard = beginCommand();
    if (!guard)
        return;
    QString name;
    if (openDialogHook) {
        name = openDialogHook();
    } else {
        // The first filter shows every name ending in "mp", as the classic dialog did.
        name = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), fromUtf8(openFolder(state.recent, state.maindir)),
            QStringLiteral(
                "Polish Format (*.mp) (*mp);; ESRA shape (*.shp) (*.shp);; All files (*)"),
            nullptr, QFileDialog::HideNameFilterDetails);
    }
    openChecked(name); // a cancelled dialog gives an empty name: nothing happens
}

void MainWindow::openFile(const QString& path) {
    auto guard = beginCommand();
    if (!guard)
        return;
    openChecked(path);
}

void MainWindow::openChecked(const QString& path) {
    const std::string name = path.toStdString();
    if (!acceptableSourceName(name))
        return;
    List1->clear();
    lv1Model->setTable(nullptr);
    p1->clear();
    state.curfile = name;
    state.corrdone = false;
    Label4->setText(fromUtf8(ftrim(state.curfile)));
    // Only a file that opened joins the recent entries.
    if (isShapefileName(name) ? convertShapefile() : previewPolish(path))
        updatmf(name);
}

void MainWindow::openRecent(int index) {
    if (index < 12 || index > 15)
        return;
    auto guard = beginCommand();
    if (!guard)
        return;
    // A copy: the conversion may change the recent entries.
    const std::string name = state.recent[static_cast<std::size_t>(index - 12)];
    if (!acceptableSourceName(name))
        return;
    state.curfile = name;
    if (isShapefileName(name)) {
        convertShapefile();
    } else {
        Label4->setText(fromUtf8(ftrim(state.curfile)));
        List1->clear();
        lv1Model->setTable(nullptr);
        previewPolish(fromUtf8(name));
    }
}

bool MainWindow::convertShapefile() {
    // The table is rebuilt by the conversion: the view lets go of it first.
    lv1Model->setTable(nullptr);
    List1->clear();
    const Correction correction{Text11[0]->text().toStdString(), Text11[1]->text().toStdString()};
    const std::string source = state.curfile;
    const bool ok = convshp(state, shape, qthost_, *p1, correction, state.apppath,
                            datumSearchPaths(state.apppath));
    p1->showShape(shape.view);
    showTable();
    Label4->setText(fromUtf8(ftrim(state.curfile)));
    // The caption shows the map once the conversion has made it the current file (also after
    // an error, with the records written before it); a header-only or refused file leaves it.
    if (state.curfile != source)
        setWindowTitle(fromUtf8(state.curfile));
    return ok;
}

void MainWindow::showTable() {
    lv1Model->setTable(&shape.table);
    lv1Model->applyColumnWidths(*lv1);
    List1->clear();
    QStringList classes;
    classes.reserve(static_cast<qsizetype>(shape.classes.size()));
    for (const std::string& c : shape.classes)
        classes << fromUtf8(c);
    List1->addItems(classes);
}

bool MainWindow::previewPolish(const QString& path) {
    return p1->showPolish(qthost_, std::filesystem::path(path.toStdString()));
}

// ---- Mouse readout, drive and folder lists ----

void MainWindow::onPreviewMouse(double x, double y) {
    double lon = 0;
    double lat = 0;
    if (!p1->readout(x, y, lon, lat)) // what the box shows, in its current view
        return;
    panel[1]->setText(QString::number(lon, 'f', 5));
    panel[2]->setText(QString::number(lat, 'f', 5));
}

void MainWindow::showImgDir(const QString& folder) {
    Drive1->refresh();
    Drive1->selectDriveOf(folder);
    Dir1->setPath(folder); // its change sets imgdir and File1
}

void MainWindow::onDriveChanged(const QString& drive) {
    Dir1->setPath(drive);
}

void MainWindow::onFolderChanged(const QString& folder) {
    if (folder != fromUtf8(state.imgdir)) // the same folder keeps its bytes (a Latin-1 name)
        state.imgdir = folder.toStdString();
    File1->setFolder(folder);
}

// ---- Window events ----

void MainWindow::closeEvent(QCloseEvent* event) {
    // A command that is running still uses the window: it must end (or be stopped) first.
    if (commandRunning_) {
        QApplication::beep();
        event->ignore();
        return;
    }
    if (saveval()) {
        event->ignore();
        return;
    }
    tilePicker->savedata();
    event->accept();
    emit closed();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    panel[3]->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Panel 4 takes the width the first three panels leave.
        int used = 0;
        for (int i = 0; i < 3; ++i)
            used += panel[static_cast<std::size_t>(i)]->width();
        panel[3]->setMaximumWidth(std::max(0, sb1->width() - used));
    } else if (event->type() == QEvent::WindowStateChange) {
        panel[3]->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    }
}

} // namespace gw
