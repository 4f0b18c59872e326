// The main window f1: the work areas composed and wired, start-up and closing, the File menu,
// STOP, the correction pass, the settings file and the services every command uses.

#include "app/mainwindow.h"

#include "about/helpmenu.h"
#include "app/filemenu.h"
#include "app/jobresult.h"
#include "app/presetswitch.h"
#include "app/previewbox.h"
#include "app/screenfit.h"
#include "app/settingsdialog.h"
#include "app/sourcearea.h"
#include "app/statusline.h"
#include "app/windowguides.h"
#include "app/windowmenus.h"
#include "common/textfile.h"
#include "grid/correction.h"
#include "grid/datum.h"
#include "grid/datumbutton.h"
#include "grid/settingsfile.h"
#include "grid/tileerrorview.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "preview/plotmp.h"
#include "shape/mergemp.h"
#include "shape/mergename.h"
#include "widgets/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QStandardPaths>
#include <QTreeWidget>

#include <exception>
#include <filesystem>
#include <system_error>

// The resources live in a static library: they are registered before the first use.
static void initResources() {
    Q_INIT_RESOURCE(gridwell);
}

namespace gw {

// ---- MainWindow ----

namespace {

// The client area holds every control; the menu bar and the status bar lie outside it.
constexpr int kClientWidthTwips = 13740;
constexpr int kClientHeightTwips = 7350;

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), qthost_(*this) {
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
    setCentralWidget(scrollingClient(area_, this)); // scrolls only on a screen too small

    // The work areas, each given only what it works on.
    source_ = new SourceArea(area_);
    tilePicker_ = new TilePicker(state, grid, *this, area_);
    output_ = new OutputPanel(state, *this, area_);
    menus_ = new WindowMenus(this);
    setMenuBar(menus_);
    status_ = new WindowStatus(this);
    setStatusBar(status_);
    // A long status line is shortened: it never widens the window.
    status_->setRoom(px(kClientWidthTwips));
    new ScreenFit(*this); // the natural size, or as large as the screen allows

    // Menu entries whose work lives in a subsystem.
    new HelpMenu(
        {menus_->helpEntry(0), menus_->helpEntry(2), menus_->fileEntry(6), menus_->fileEntry(8)},
        state, *this, this, menus_);
    new SettingsMenu(menus_->settingsEntry(), state, *this, this, menus_);

    // The wiring between the areas.
    connect(source_, &SourceArea::stopClicked, this, [this] { stopRequested = true; });
    connect(source_, &SourceArea::openClicked, this, [this] { open(); });
    connect(source_, &SourceArea::previewMouseMoved, this, &MainWindow::onPreviewMouse);
    connect(menus_, &WindowMenus::fileClicked, this, &MainWindow::fileMenu);
    connect(menus_->mfNational(), &QAction::triggered, this, [this] { buildGreatBritain(); });
    connect(menus_->fillFromDatumEntry(), &QAction::triggered, this,
            [this] { tilePicker_->datum().fillFromDatumClicked(); });
    // The error view and the exact datum switch follow it in the Preferences menu.
    errorView_ =
        new TileErrorView(menus_->preferencesMenu(), *tilePicker_, state, grid, shape.exactDatum,
                          host(), [this] { return tilePicker_->datum().datum(); });
    presets_ = new PresetSwitch(menus_->preferencesMenu(), shape, host(), menus_);
    // File > Open Folder..., after Open.
    auto* openFolderAct = new QAction(QStringLiteral("Open &Folder..."), menus_->fileMenu());
    openFolderAct->setObjectName(QStringLiteral("mfOpenFolder"));
    menus_->fileMenu()->insertAction(menus_->fileEntry(3), openFolderAct);
    connect(openFolderAct, &QAction::triggered, this, [this] { openShapefileFolder(); });
    connect(tilePicker_, &TilePicker::checkClicked, this, [this] {
        auto guard = beginCommand();
        if (guard)
            runCorrectionPass(false);
    });
    connect(output_, &OutputPanel::applyClicked, this, [this] {
        auto guard = beginCommand();
        if (guard)
            runCorrectionPass(true);
    });
    // Ctrl+Q while a job runs and the menu bar (with File > Exit) is off: closing stops the job
    // and closes once it has ended, as closing the window does. Live only while the bar is off,
    // so that the two never share the key.
    quitWhileBusy_ = new QAction(QStringLiteral("Exit"), this);
    quitWhileBusy_->setObjectName(QStringLiteral("quitWhileBusy"));
    quitWhileBusy_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitWhileBusy_->setShortcutContext(Qt::WindowShortcut);
    quitWhileBusy_->setEnabled(false);
    addAction(quitWhileBusy_);
    connect(quitWhileBusy_, &QAction::triggered, this, [this] { close(); });
}

MainWindow::~MainWindow() {
    if (job_)
        endJobNow();
    qthost_.hideBusy();
    // The attribute view outlives `shape` (members go before child widgets): it lets go of
    // the table first, or its header reads the freed field names while it is torn down.
    if (source_)
        source_->clearTable();
}

Host& MainWindow::host() {
    return qthost_;
}

void MainWindow::refuseWhileBusy() {
    QApplication::beep();
    qthost_.status(busyStatus(jobWhat_.toStdString()));
}

CommandGuard MainWindow::beginCommand() {
    if (job_) { // a job runs: its command has not ended
        refuseWhileBusy();
        return {};
    }
    CommandGuard guard(&commandRunning_);
    if (!guard)
        QApplication::beep();
    return guard;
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

void MainWindow::start(const QString& appFolder) {
    // 1. The program's folder; the IMG folder starts there.
    runStartupStep("apppath", [&] {
        QString folder = appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder;
        if (appFolder.isEmpty() && !QFileInfo(folder).isWritable()) {
            // An installed program cannot write beside itself: use the per-user data folder.
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(folder);
        }
        folder = QDir::cleanPath(QDir(folder).absolutePath());
        state.programFolder = std::filesystem::path(folder.toStdString());
        state.imgFolder = folder.toStdString();
    });
    const QString app = fromUtf8(state.programFolder.string());

    // 2-4. crlf, quote and labelColour are constants of AppState. The shapefile view starts
    // unfitted.
    shape.view.xScale = 1.0;
    shape.view.yScale = 1.0;
    shape.view.viewSet = 0;

    // The product presets, beside the program.
    runStartupStep("presets", [&] {
        const QString exe = appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : app;
        presets_->load(presetFolder(state.programFolder, std::filesystem::path(exe.toStdString())));
    });

    // 5. The target file box.
    output_->setTarget(app + QStringLiteral("/untitled.mp"));

    // 6. The folder of the settings file.
    runStartupStep("system", [&] {
        std::error_code ec;
        std::filesystem::create_directories(state.programFolder / "system", ec);
        if (ec)
            qthost_.message(fileMessage(state.programFolder / "system", ec.message()));
    });

    // 7. The region list.
    runStartupStep("setuplist", [&] { tilePicker_->fillRegionList(); });

    // 8. The IMG file list shows the program's folder.
    output_->showImgFiles(app);

    // 9. Layer items, tile labels 1 to 99 and the default correction tables.
    runStartupStep("setdat", [&] {
        try {
            output_->setLayerItems(layerItems());
        } catch (const std::exception& e) {
            qthost_.message(e.what());
        }
        tilePicker_->setUpTiles();
    });

    // 10. No region selected.
    state.selectedRegion = -1;

    // 11. The woodland types.
    output_->setWoodlandTypes();

    // 12. The settings file lays the saved values over the defaults.
    bool settingsWhole = true; // no settings file, or one read to its end
    runStartupStep("loaddata", [&] {
        const std::filesystem::path file = settingsPath(state.programFolder);
        std::error_code ec;
        if (std::filesystem::exists(file, ec))
            settingsWhole = loadSettings(file);
    });
    refreshRecentMenu();

    // 13. A woodland text survives only when it names a type code; 15. the box's colour.
    output_->keepWoodlandWithCode();

    // 14. The version is this program's, whatever the settings file held; no tile selected.
    state.programVersion = 0.3f;
    state.selectedTile = -1;

    // 16. The progress bar is hidden.
    showProgressBar(false);

    // 17. The drive and folder lists show the IMG folder.
    runStartupStep("imgdir", [&] { showImgDir(fromUtf8(state.imgFolder)); });

    // 18. Fonts of the list views.
    source_->setListFonts();
    tilePicker_->regionList()->setFont(arial(10));

    // 19. The striped background of the region list.
    runStartupStep("lvbackground", [&] { tilePicker_->drawRegionListBackground(1); });

    runStartupStep("gridwell.ini", [&] { restoreKept(settingsWhole); });
}

namespace {
const QString kTargetKey = QStringLiteral("window/target");
const QString kTileKey = QStringLiteral("window/tile");
const QString kExactKey = QStringLiteral("preferences/exactDatum");
const QString kErrorsKey = QStringLiteral("preferences/tileErrors");
const QString kPresetsKey = QStringLiteral("preferences/presets");
} // namespace

void MainWindow::restoreKept(bool pickTile) {
    const std::filesystem::path& app = state.programFolder;
    const QString target = keptSetting(app, kTargetKey).toString();
    if (!target.isEmpty())
        output_->setTarget(target);
    // The tile, when the region the settings file brought back is shown (a settings file that
    // ended early leaves the picker unpainted, and no tile picked).
    bool tileOk = false;
    const int tile = keptSetting(app, kTileKey).toInt(&tileOk);
    if (pickTile && tileOk && tile >= 0 && tile < 100 && tilePicker_->region()) {
        tilePicker_->showTile(tile);
        state.selectedTile = tile;
    }
    // The switches, each set as its menu entry sets it; the notes they show are not the first
    // thing a starting window says.
    const QString before = status_->panel(0)->text();
    const auto restore = [&](QAction* entry, const QString& key) {
        const QVariant kept = keptSetting(app, key);
        if (entry && kept.isValid())
            entry->setChecked(kept.toBool());
    };
    restore(presets_->mprPresets, kPresetsKey);
    if (TileErrorView* view = errorView_) {
        restore(view->exactDatumEntry, kExactKey);
        restore(view->mprErrors, kErrorsKey);
    }
    status_->setStatus(before);
}

void MainWindow::keepWindowValues() {
    const std::filesystem::path& app = state.programFolder;
    keepSetting(app, kTargetKey, output_->target());
    if (const auto tile = tilePicker_->tile())
        keepSetting(app, kTileKey, *tile);
    else
        forgetSetting(app, kTileKey);
    if (presets_->mprPresets)
        keepSetting(app, kPresetsKey, presets_->mprPresets->isChecked());
    if (TileErrorView* view = errorView_) {
        keepSetting(app, kExactKey, view->exactDatumEntry->isChecked());
        keepSetting(app, kErrorsKey, view->mprErrors->isChecked());
    }
}

// ---- Services ----

bool MainWindow::askAboutUnsavedValues() {
    if (!state.dirty)
        return false;
    if (qthost_.askYesNo("New values have not been saved.Do you wish to save them first?"))
        return true;
    state.dirty = false;
    return false;
}

void MainWindow::addRecentFile(const std::string& path) {
    gw::addRecentFile(state.recent, path);
    refreshRecentMenu();
}

void MainWindow::refreshRecentMenu() {
    menus_->showRecent(state.recent);
}

bool MainWindow::saveSettings() {
    const SettingsTexts texts{output_->mapNumber().toStdString(),
                              tilePicker_->regionCaption().toStdString(),
                              output_->woodland().toStdString()};
    if (!gw::saveSettings(settingsPath(state.programFolder), settingsFromState(state, texts), grid,
                          qthost_))
        return false; // the message is shown; dirty keeps its value
    state.dirty = false;
    return true;
}

bool MainWindow::loadSettings(const std::filesystem::path& path) {
    const SettingsTexts now{output_->mapNumber().toStdString(),
                            tilePicker_->regionCaption().toStdString(),
                            output_->woodland().toStdString()};
    SettingsData d = settingsFromState(state, now);
    const bool complete = readSettings(path, d, grid, qthost_);
    // Every item takes the value it has now: read from the file, or kept.
    const SettingsTexts texts = settingsIntoState(d, state);
    output_->setMapNumber(fromUtf8(texts.mapNumber));
    tilePicker_->setRegionCaption(fromUtf8(texts.regionCaption));
    output_->setWoodland(fromUtf8(texts.woodland));
    refreshRecentMenu();
    if (!complete)
        return false; // the picker is not repainted and the folders are not tested

    tilePicker_->showRegion();
    const bool imgExists = applyFolderRules(d, state.programFolder);
    state.mkgmapJar = d.mkgmapJar;
    state.openDialogFolder = d.openDialogFolder;
    state.imgFolder = d.imgFolder;
    if (imgExists)
        showImgDir(fromUtf8(state.imgFolder)); // Drive1 and Dir1; Dir1 points File1 there
    else
        output_->showImgFiles(fromUtf8(state.imgFolder));
    return true;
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
    QStringList names;
    if (openDialogHook) {
        names << openDialogHook();
    } else if (openFilesDialogHook) {
        names = openFilesDialogHook();
    } else {
        // The first filter shows every name ending in "mp", as the classic dialog did. Several
        // shapefiles chosen together are merged.
        names = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Open"),
            fromUtf8(gw::openFolder(state.recent, state.openDialogFolder)),
            QString::fromLatin1(kOpenDialogFilters), nullptr, QFileDialog::HideNameFilterDetails);
    }
    if (names.size() > 1) {
        std::vector<std::string> files;
        for (const QString& n : names)
            files.push_back(n.toStdString());
        openSet(files, std::filesystem::path(files.front()).parent_path());
        return;
    }
    openChecked(names.value(0)); // a cancelled dialog gives an empty name: nothing happens
}

void MainWindow::openFiles(const QStringList& paths) {
    auto guard = beginCommand();
    if (!guard || paths.isEmpty())
        return;
    std::vector<std::string> files;
    for (const QString& n : paths)
        files.push_back(n.toStdString());
    openSet(files, std::filesystem::path(files.front()).parent_path());
}

void MainWindow::openShapefileFolder() {
    auto guard = beginCommand();
    if (!guard)
        return;
    const QString folder =
        openFolderDialogHook
            ? openFolderDialogHook()
            : chooseFolder(this, QStringLiteral("Open Folder"),
                           fromUtf8(gw::openFolder(state.recent, state.openDialogFolder)));
    if (folder.isEmpty())
        return;
    const std::filesystem::path dir(folder.toStdString());
    const auto files = shapefilesInFolder(dir);
    if (files.empty()) {
        qthost_.message(fileMessage(dir, "no shapefiles (.shp) in this folder"));
        return;
    }
    openSet(files, dir);
}

void MainWindow::openSet(const std::vector<std::string>& files,
                         const std::filesystem::path& folder) {
    const std::string problem = shapefileSetProblem(files);
    if (!problem.empty()) {
        qthost_.message(problem);
        return;
    }
    // Named after what it holds; a map of that name made from other files is replaced only
    // when the user says so (what made each merged map is kept in system/gridwell.ini).
    const std::filesystem::path out =
        state.programFolder / (mergedMapStem(files, folder,
                                             [&](const std::string& f) {
                                                 return chosenProduct(presets_->presets(), f);
                                             }) +
                               ".mp");
    QStringList madeFrom;
    for (const std::string& f : files)
        madeFrom << QDir::cleanPath(QFileInfo(fromUtf8(f)).absoluteFilePath());
    madeFrom.sort();
    const QString mergeKey = QStringLiteral("merges/") + fromUtf8(out.filename().string());
    std::error_code existsEc;
    if (std::filesystem::exists(out, existsEc) &&
        keptSetting(state.programFolder, mergeKey).toStringList() != madeFrom &&
        !qthost_.askYesNo(out.string() +
                          " holds a map made from other files. Replace it with the merge of " +
                          std::to_string(files.size()) + " files?")) {
        qthost_.status("Not merged: " + out.string() + " kept");
        return;
    }
    source_->clearTable();
    source_->preview().clear();
    status_->clearPosition();
    state.correctionApplied = false;
    source_->setSourceName(fromUtf8(baseName(out.string())));
    // The merge is a job like a single conversion (see mainwindowwork.cpp): it gets a copy of
    // the state, taken back when it has ended.
    const Correction correction = tilePicker_->correction();
    const std::vector<std::filesystem::path> projPaths = datumSearchPaths(state.programFolder);
    auto work = std::make_shared<AppState>(state);
    auto end = std::make_shared<MergeEnd>();
    end->out = out.string();
    startJob(
        [this, files, out, work, end, correction, projPaths](Host& host, Canvas& canvas, Shell&) {
            end->ok = convertMerged(files, out, *work, shape, host, canvas, correction, projPaths);
        },
        [this, work, end, mergeKey, madeFrom](const std::string& note) {
            if (end->ok)
                keepSetting(state.programFolder, mergeKey, madeFrom);
            end->stopped = !end->ok && stopRequested.load();
            end->made = work->currentFile;
            std::error_code ec;
            end->outExists = std::filesystem::exists(end->out, ec);
            end->note = note;
            const JobOutcome outcome = mergeOutcome(*end);
            state.currentFile = outcome.currentFile;
            // The preview shows every file; the table and classes belong to single files.
            source_->preview().showShape(shape.view);
            applyOutcome(outcome);
        },
        QStringLiteral("the merge"));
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
    source_->clearTable();
    source_->preview().clear();
    status_->clearPosition(); // the readout belonged to the map shown before
    state.currentFile = name;
    state.correctionApplied = false;
    source_->setSourceName(fromUtf8(baseName(state.currentFile)));
    if (isShapefileName(name))
        convertShapefile(false);
    else
        previewPolish(path, false);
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
    state.currentFile = name;
    status_->clearPosition();
    if (isShapefileName(name)) {
        convertShapefile(true);
    } else {
        source_->setSourceName(fromUtf8(baseName(state.currentFile)));
        source_->clearTable();
        previewPolish(fromUtf8(name), true);
    }
}

// ---- Mouse readout, drive and folder lists ----

void MainWindow::onPreviewMouse(double x, double y) {
    double lon = 0;
    double lat = 0;
    if (!source_->preview().readout(x, y, lon, lat)) // what the box shows, in its current view
        return;
    status_->setPosition(lon, lat);
}

void MainWindow::showImgDir(const QString& folder) {
    output_->showImgDir(folder);
}

// ---- Window events ----

void MainWindow::closeEvent(QCloseEvent* event) {
    // A job is stopped, and the window closes once it has ended (closeAfterJob). Any other
    // command that is running still uses the window: it must end (or be stopped) first.
    if (job_) {
        closeAfterJob();
        event->ignore();
        return;
    }
    if (commandRunning_) {
        QApplication::beep();
        event->ignore();
        return;
    }
    if (askAboutUnsavedValues()) {
        event->ignore();
        return;
    }
    saveSettings();
    keepWindowValues();
    event->accept();
    emit closed();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    status_->showDate();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        status_->fitLastPanel(); // panel 4 takes the width the first three leave
    } else if (event->type() == QEvent::WindowStateChange) {
        status_->showDate();
    }
}

} // namespace gw
