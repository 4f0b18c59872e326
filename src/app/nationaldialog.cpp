/*
 * Collects the inputs for building one map from a set of survey downloads, checks them, and runs
 * the build off the window's thread. values() reads the widgets into plain values. nationalOptions
 * turns those, plus the defaults stored by setDefaults, into build options or the first problem
 * found. build then hands a job to runJob_, and the job's observer posts each event back to this
 * dialog as a queued call; planned and tileFinished update the bar and the log while building_ is
 * set. ended clears building_, logs the outcome and reports it through onEnded and buildEnded,
 * while sources, output folder and job count are kept as settings for the next opening.
 */
#include "app/nationaldialog.h"

#include "app/screenfit.h"
#include "app/windowguides.h"
#include "common/host.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "national/summary.h"
#include "output/deviceinstall.h"
#include "platform/shell.h"
#include "widgets/widgetnames.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

namespace gw {

namespace fs = std::filesystem;

namespace {

// Setting keys read back by setDefaults and written by build only after a job has actually
// started.
const QString kSourcesKey = QStringLiteral("national/sources");
const QString kOutputKey = QStringLiteral("national/output");
const QString kJobsKey = QStringLiteral("national/jobs");
// Upper bound shared by the jobs spin box, the check in nationalOptions and the clamp of the kept
// setting; 0 means one job per core.
constexpr int kMaxJobs = 256;

QString qt(const std::string& s) {
    return QString::fromStdString(s);
}

// Strips spaces and tabs at both ends only: "  ab \t" gives b = 2 and a last index of 3, so
// substr(2, 2) is "ab"; an all-blank string gives an empty one.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Lowers ASCII letters only, so ".SHP" becomes ".shp"; a path with no extension gives an empty
// string.
std::string lowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return e;
}

// `inner` is `outer` or lies inside it (both absolute and normal).
bool within(const fs::path& inner, const fs::path& outer) {
    // Compares whole path elements, not characters: outer "/a/b" holds "/a/b/c" but not "/a/bc",
    // since "bc" differs from "b". Both iterators advance together, so inner must have at least as
    // many elements as outer.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue; // the trailing "" of a path that ends in a separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

// The error code is dropped so a bad path never throws; lexically_normal removes "." and ".." by
// text alone, without touching the disk, so links are not resolved.
fs::path absoluteNormal(const std::string& s) {
    std::error_code ec;
    return fs::absolute(fs::path(s), ec).lexically_normal();
}

} // namespace

// Fills o from the window's values v and the defaults d and returns an empty string, or returns
// the first problem as a message for the user. o is reset first but is left partly filled when a
// check fails, so it is only meaningful on an empty return. Checks run in a fixed order: source
// list, output folder, each source, correction, family id, jobs, TYP file, device. Every path is
// trimmed and made absolute and normal before it is tested or stored.
std::string nationalOptions(const NationalDialogValues& v, const NationalDefaults& d,
                            NationalBuildOptions& o) {
    o = NationalBuildOptions();
    std::error_code ec;
    if (v.sources.empty())
        return "No source given: add a folder, a .zip download or a shapefile (.shp)";
    if (trimmed(v.outDir).empty())
        return "No output folder given";
    o.outDir = absoluteNormal(trimmed(v.outDir));
    // An output folder that does not exist yet passes; only an existing path that is not a folder
    // is refused.
    if (fs::exists(o.outDir, ec) && !fs::is_directory(o.outDir, ec))
        return fileMessage(o.outDir, "is not a folder");
    for (const auto& s : v.sources) {
        const fs::path p = absoluteNormal(trimmed(s));
        if (!fs::exists(p, ec))
            return fileMessage(p, "no such file or folder");
        const bool folder = fs::is_directory(p, ec);
        // Extensions are compared lowered here, so "Tile.ZIP" passes as a download.
        if (!folder && lowerExtension(p) != ".zip" && lowerExtension(p) != ".shp")
            return fileMessage(p, "is neither a folder, a .zip download nor a shapefile (.shp)");
        // The build writes into the output folder (a download is unpacked there): a source
        // folder that holds it would be read back.
        if (folder && within(o.outDir, p))
            return fileMessage(o.outDir, "lies in the source folder " + p.string() +
                                             ": choose another output folder");
        o.sources.push_back(p);
    }
    o.exactDatum = v.exactDatum;
    // With the exact datum the correction stays at its default-constructed value; otherwise both
    // boxes are copied from the defaults and each non-empty one must start with a finite number,
    // while an empty box passes.
    if (!v.exactDatum) {
        o.correction = d.correction;
        for (const std::string* box : {&o.correction.lat, &o.correction.lon})
            if (!trimmed(*box).empty() &&
                (!beginsWithNumber(*box) || !std::isfinite(leadingNumber(*box))))
                return "The correction '" + *box +
                       "' is no number of degrees: correct it in the window or build with the "
                       "exact datum";
    }
    o.device = d.device;
    // The family id is checked by the same rule the device settings use, and that rule's problem
    // text is appended to "The family id ".
    if (const std::string p = deviceSettingProblem("family-id", std::to_string(v.familyId));
        !p.empty())
        return "The family id " + p;
    o.device.familyId = v.familyId;
    // Zero is allowed and means all cores, matching the spin box's special text.
    if (v.jobs < 0 || v.jobs > kMaxJobs)
        return "The number of jobs " + std::to_string(v.jobs) + " is not between 0 and " +
               std::to_string(kMaxJobs);
    o.jobs = v.jobs;
    // Cleared first so the default's TYP path never carries over: an empty box means the built-in
    // style.
    o.device.typPath.clear();
    if (const std::string typ = trimmed(v.typPath); !typ.empty()) {
        const fs::path t = absoluteNormal(typ);
        const std::string ext = t.extension().string();
        // Unlike the source check, this extension test is case-sensitive: ".txt", ".typ" and
        // ".TYP" pass, while ".TXT" is refused.
        if (!fs::is_regular_file(t, ec) || (ext != ".txt" && ext != ".typ" && ext != ".TYP"))
            return fileMessage(t, "is no TYP text (.txt) or compiled .typ");
        o.device.typPath = t.string();
    }
    // The device folder is checked only when installing, and the device folder lookup must find
    // its map folder there, otherwise the unit is taken as not mounted.
    if (v.install) {
        const std::string dev = trimmed(v.deviceDir);
        if (dev.empty())
            return "No device folder given to install the map onto";
        if (garminFolder(dev).empty())
            return dev + ": holds no Garmin folder; is the unit or card mounted?";
        o.installDevice = dev;
    }
    // These come from the defaults unchanged; the window has no boxes for them.
    o.presetsDir = d.presetsDir;
    o.projPaths = d.projPaths;
    o.mkgmapJar = d.mkgmapJar;
    o.programVersion = d.programVersion;
    return {};
}

// Builds the one-line status handed to onEnded: success reuses buildSummary without everything up
// to and including its first ": ", a stopped build says the finished tiles are kept, and a failure
// adds the first error in brackets when there is one.
std::string nationalStatus(const NationalResult& r, const fs::path& outDir) {
    const std::string map = (outDir / "gmapsupp.img").string();
    std::string summary = buildSummary(r);
    summary = summary.substr(summary.find(": ") + 2); // without its first word
    if (r.ok)
        return "Built " + map + ": " + summary;
    if (r.stopped)
        return "Stopped: " + map + " not built; the tiles finished are kept for the next build";
    return "Not built: " + map + (r.errors.empty() ? std::string() : " (" + r.errors.front() + ")");
}

// Creates the widgets, lays them out and connects them; it starts on the exact datum with a
// disabled device box and the idle button state from showRunning(false). Real values arrive later
// through setDefaults.
NationalDialog::NationalDialog(Host& host, fs::path programFolder, QWidget* parent)
    : QDialog(parent), host_(host), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("nationalDialog"));
    setAccessibleName(QStringLiteral("Build Great Britain"));
    setWindowTitle(QStringLiteral("Build Great Britain"));

    sources_ =
        named(new QListWidget(this), QStringLiteral("nationalSources"), QStringLiteral("Sources"));
    sources_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Seven text lines tall at most, so the log below gets the spare height.
    sources_->setMaximumHeight(sources_->fontMetrics().height() * 7); // the log takes the rest
    sources_->setToolTip(QStringLiteral(
        "The Ordnance Survey downloads to build: folders (searched with their sub-folders), "
        "downloaded .zip files or single shapefiles, of one tile or all of Great Britain"));
    // Every push button is made here with autoDefault off, so Enter triggers only build_, the one
    // default button, rather than whichever button has focus.
    const auto button = [this](const char* caption, const char* name, const char* accessible,
                               const char* tip) {
        auto* b = named(new QPushButton(QString::fromUtf8(caption), this),
                        QString::fromLatin1(name), QString::fromUtf8(accessible));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoDefault(false);
        return b;
    };
    addFolder_ = button("Add &Folder...", "nationalAddFolder", "Add Folder",
                        "Add a folder of an OS download (its sub-folders are searched too)");
    addFiles_ = button("Add Fi&les...", "nationalAddFiles", "Add Files",
                       "Add downloaded .zip files or single shapefiles (.shp)");
    remove_ = button("&Remove", "nationalRemove", "Remove", "Remove the chosen sources");
    output_ = named(new QLineEdit(this), QStringLiteral("nationalOutput"),
                    QStringLiteral("Output folder"));
    output_->setToolTip(QStringLiteral(
        "gmapsupp.img, each tile's maps and the build's record go here; a later build into the "
        "same folder rebuilds only the tiles whose files or options changed"));
    browseOutput_ = button("Bro&wse...", "nationalBrowseOutput", "Browse for the output folder",
                           "Choose the output folder");
    exact_ = named(new QRadioButton(QStringLiteral("&Exact datum (OSTN15)"), this),
                   QStringLiteral("nationalExact"), QStringLiteral("Exact datum"));
    exact_->setToolTip(
        QStringLiteral("British National Grid to WGS84 through the OSTN15 grid (the default)"));
    correction_ = named(new QRadioButton(QStringLiteral("&Correction"), this),
                        QStringLiteral("nationalCorrection"), QStringLiteral("Correction"));
    familyId_ =
        named(new QSpinBox(this), QStringLiteral("nationalFamilyId"), QStringLiteral("Family id"));
    // nationalOptions still checks the chosen value against the device settings' own rule.
    familyId_->setRange(1, 65535);
    familyId_->setToolTip(QStringLiteral("The maps' family id (Build for Device's by default)"));
    jobs_ = named(new QSpinBox(this), QStringLiteral("nationalJobs"), QStringLiteral("Jobs"));
    // The minimum, 0, is shown as "all cores" through the special value text.
    jobs_->setRange(0, kMaxJobs);
    jobs_->setSpecialValueText(QStringLiteral("all cores"));
    jobs_->setToolTip(QStringLiteral("How many tiles are built at once (all cores: one for each "
                                     "of the machine's cores); fewer leaves the machine freer"));
    typ_ = named(new QLineEdit(this), QStringLiteral("nationalTyp"), QStringLiteral("TYP file"));
    typ_->setPlaceholderText(QStringLiteral("Gridwell's own"));
    typ_->setToolTip(QStringLiteral("A TYP text (.txt) or compiled .typ; empty: Gridwell's own"));
    chooseTyp_ = button("C&hoose...", "nationalChooseTyp", "Choose the TYP file",
                        "Choose a TYP text (.txt) or compiled .typ");
    install_ = named(new QCheckBox(QStringLiteral("&Install onto the device in"), this),
                     QStringLiteral("nationalInstall"), QStringLiteral("Install onto a device"));
    install_->setToolTip(QStringLiteral(
        "Copy gmapsupp.img as gridwell-<family id>.img into the Garmin folder of a mounted "
        "unit or card once it is built"));
    device_ = named(new QComboBox(this), QStringLiteral("nationalDevice"),
                    QStringLiteral("Device folder"));
    device_->setEditable(true);
    device_->setToolTip(QStringLiteral("The folder that holds the unit's or card's Garmin folder"));
    bar_ = named(new QProgressBar(this), QStringLiteral("nationalBar"),
                 QStringLiteral("Overall progress"));
    // The bar counts in thousandths so showBar can show fractions of a percent; its text stays
    // empty until a build reports its plan.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setTextVisible(true);
    bar_->setFormat(QString());
    log_ =
        named(new QPlainTextEdit(this), QStringLiteral("nationalLog"), QStringLiteral("Progress"));
    bar_->setToolTip(QStringLiteral("The tiles finished, by the size of their files"));
    log_->setReadOnly(true);
    log_->setToolTip(QStringLiteral("A line per tile finished, then the summary"));

    auto* buttons = new QDialogButtonBox(this);
    build_ = button("&Build", "nationalBuild", "Build",
                    "Build every tile of the sources into gmapsupp.img (off the window's "
                    "thread: the window stays live)");
    stopButton_ = button("&Stop", "nationalStop", "Stop",
                         "Stop the build: the tiles finished stay for the next build");
    close_ = button("Close", "nationalClose", "Close", "Close this window");
    buttons->addButton(build_, QDialogButtonBox::ActionRole);
    buttons->addButton(stopButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(close_, QDialogButtonBox::RejectRole);
    build_->setDefault(true);

    auto* sourceButtons = new QVBoxLayout;
    sourceButtons->addWidget(addFolder_);
    sourceButtons->addWidget(addFiles_);
    sourceButtons->addWidget(remove_);
    sourceButtons->addStretch(1);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sources_, 1);
    sourceRow->addLayout(sourceButtons);
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(output_, 1);
    outRow->addWidget(browseOutput_);
    auto* datumRow = new QHBoxLayout;
    datumRow->addWidget(exact_);
    datumRow->addWidget(correction_);
    datumRow->addStretch(1);
    auto* typRow = new QHBoxLayout;
    typRow->addWidget(typ_, 1);
    typRow->addWidget(chooseTyp_);
    auto* installRow = new QHBoxLayout;
    installRow->addWidget(install_);
    installRow->addWidget(device_, 1);

    auto* form = new QFormLayout;
    auto* sourcesLabel = new QLabel(QStringLiteral("So&urces:"), this);
    sourcesLabel->setBuddy(sources_);
    form->addRow(sourcesLabel, sourceRow);
    auto* outLabel = new QLabel(QStringLiteral("&Output folder:"), this);
    outLabel->setBuddy(output_);
    form->addRow(outLabel, outRow);
    form->addRow(QStringLiteral("Datum:"), datumRow);
    auto* familyLabel = new QLabel(QStringLiteral("Famil&y id:"), this);
    familyLabel->setBuddy(familyId_);
    form->addRow(familyLabel, familyId_);
    auto* jobsLabel = new QLabel(QStringLiteral("&Jobs:"), this);
    jobsLabel->setBuddy(jobs_);
    form->addRow(jobsLabel, jobs_);
    auto* typLabel = new QLabel(QStringLiteral("&TYP file:"), this);
    typLabel->setBuddy(typ_);
    form->addRow(typLabel, typRow);
    form->addRow(QString(), installRow);
    // The fields scroll when the screen is too low for them (a large scale factor); the bar,
    // the log and the buttons stay in sight below them.
    auto* fields = new QWidget(this);
    fields->setLayout(form);
    form->setContentsMargins(0, 0, 0, 0);
    auto* fieldsScroll = new QScrollArea(this);
    fieldsScroll->setObjectName(QStringLiteral("nationalFields"));
    fieldsScroll->setFrameShape(QFrame::NoFrame);
    fieldsScroll->setWidgetResizable(true);
    fieldsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldsScroll->setWidget(fields);
    // Only the log stretches; the scrolled fields, the bar and the buttons keep their heights.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldsScroll);
    layout->addWidget(bar_);
    layout->addWidget(log_, 1);
    layout->addWidget(buttons);
    fitResizableDialogOnShow(*this); // no larger than the screen (a large scale factor)

    connect(addFolder_, &QPushButton::clicked, this, &NationalDialog::addFolder);
    connect(addFiles_, &QPushButton::clicked, this, &NationalDialog::addFiles);
    // Deleting a list item removes it from the list, so this drops all selected sources at once;
    // with none selected nothing happens.
    connect(remove_, &QPushButton::clicked, this,
            [this] { qDeleteAll(sources_->selectedItems()); });
    connect(browseOutput_, &QPushButton::clicked, this, &NationalDialog::chooseOutput);
    connect(chooseTyp_, &QPushButton::clicked, this, &NationalDialog::chooseTyp);
    // The device box follows the install box through this link and through showRunning; setValues
    // also sets it directly, because setChecked with an unchanged state emits no toggled.
    connect(install_, &QCheckBox::toggled, device_, &QWidget::setEnabled);
    connect(build_, &QPushButton::clicked, this, &NationalDialog::build);
    connect(stopButton_, &QPushButton::clicked, this, &NationalDialog::stop);
    connect(close_, &QPushButton::clicked, this, &NationalDialog::reject);
    exact_->setChecked(true);
    device_->setEnabled(false);
    // Leaves Stop disabled and the inputs enabled until a build starts.
    showRunning(false);
}

QSize NationalDialog::sizeHint() const {
    // At least 640 by 520 so the log has room; the fit on show still keeps the window within the
    // screen.
    return QDialog::sizeHint().expandedTo(QSize(640, 520));
}

// Ignored while a build runs, so the stored defaults and the widgets stay as the job was started
// with. Otherwise it stores d for nationalOptions and fills the widgets from d and the kept
// settings.
void NationalDialog::setDefaults(const NationalDefaults& d) {
    if (building_)
        return;
    defaults_ = d;
    // An empty correction box reads as 0 in the label, in line with nationalOptions letting empty
    // boxes through.
    correction_->setText(QStringLiteral("&Correction (%1, %2)")
                             .arg(qt(d.correction.lat.empty() ? "0" : d.correction.lat),
                                  qt(d.correction.lon.empty() ? "0" : d.correction.lon)));
    correction_->setToolTip(QStringLiteral("The correction of the window's boxes added to every "
                                           "point (latitude, longitude), as a conversion does"));
    NationalDialogValues v;
    for (const QString& s : keptSetting(programFolder_, kSourcesKey).toStringList())
        v.sources.push_back(s.toStdString());
    // Without a kept folder, the output defaults to "Great Britain" under the program folder.
    v.outDir =
        keptSetting(programFolder_, kOutputKey, qt((programFolder_ / "Great Britain").string()))
            .toString()
            .toStdString();
    v.exactDatum = d.exactDatum;
    v.familyId = d.device.familyId;
    // A kept job count out of range, such as 300, is clamped to 256; a missing one gives 0, all
    // cores.
    v.jobs = std::clamp(keptSetting(programFolder_, kJobsKey, 0).toInt(), 0, kMaxJobs);
    v.typPath = d.device.typPath;
    v.deviceDir = d.device.deviceDir;
    // The default device folder goes first, then each device found whose path differs from it, so
    // the default never appears twice.
    device_->clear();
    if (!d.device.deviceDir.empty())
        device_->addItem(qt(d.device.deviceDir));
    for (const auto& dev : findGarminDevices(defaultMountRoots()))
        if (dev.string() != d.device.deviceDir)
            device_->addItem(qt(dev.string()));
    // With no default device folder the first device found is proposed; if none is found the box
    // stays empty.
    if (v.deviceDir.empty() && device_->count() > 0)
        v.deviceDir = device_->itemText(0).toStdString();
    setValues(v);
}

// Reads the widgets as they stand, untrimmed; nationalOptions does all trimming and checking.
NationalDialogValues NationalDialog::values() const {
    NationalDialogValues v;
    for (int i = 0; i < sources_->count(); ++i)
        v.sources.push_back(sources_->item(i)->text().toStdString());
    v.outDir = output_->text().toStdString();
    v.exactDatum = exact_->isChecked();
    v.familyId = familyId_->value();
    v.jobs = jobs_->value();
    v.typPath = typ_->text().toStdString();
    v.install = install_->isChecked();
    v.deviceDir = device_->currentText().toStdString();
    return v;
}

void NationalDialog::setValues(const NationalDialogValues& v) {
    sources_->clear();
    for (const auto& s : v.sources)
        sources_->addItem(qt(s));
    output_->setText(qt(v.outDir));
    (v.exactDatum ? exact_ : correction_)->setChecked(true);
    familyId_->setValue(v.familyId);
    jobs_->setValue(v.jobs);
    typ_->setText(qt(v.typPath));
    install_->setChecked(v.install);
    device_->setEnabled(v.install);
    device_->setEditText(qt(v.deviceDir));
}

// When folderDialogHook is set it replaces the folder dialog; an empty answer, as from a cancelled
// dialog, adds nothing. Duplicates are not checked.
void NationalDialog::addFolder() {
    const QString folder =
        folderDialogHook ? folderDialogHook() : chooseFolder(this, QStringLiteral("Add Folder"));
    if (!folder.isEmpty())
        sources_->addItem(folder);
}

// When filesDialogHook is set it replaces the file dialog; an empty list adds nothing.
void NationalDialog::addFiles() {
    const QStringList files =
        filesDialogHook
            ? filesDialogHook()
            : chooseFiles(this, FileChoice::Files, QStringLiteral("Add Files"), QString(),
                          QStringLiteral("OS downloads and shapefiles (*.zip *.shp)"));
    sources_->addItems(files);
}

// The dialog opens at the current output text, and an empty answer keeps that text.
void NationalDialog::chooseOutput() {
    const QString folder =
        folderDialogHook ? folderDialogHook()
                         : chooseFolder(this, QStringLiteral("Output Folder"), output_->text());
    if (!folder.isEmpty())
        output_->setText(folder);
}

// Only the first chosen file is used; an empty answer leaves the box as it is.
void NationalDialog::chooseTyp() {
    QString file;
    if (typDialogHook) {
        file = typDialogHook();
    } else {
        const QStringList chosen =
            chooseFiles(this, FileChoice::File, QStringLiteral("TYP File"), QString(),
                        QStringLiteral("TYP (*.txt *.typ *.TYP)"));
        file = chosen.isEmpty() ? QString() : chosen.front();
    }
    if (!file.isEmpty())
        typ_->setText(file);
}

// Every input and Close are disabled while running, so the fields cannot change under a build; the
// device box also needs the install box checked. Focus goes to whichever of Stop or Build is
// enabled.
void NationalDialog::showRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             sources_, addFolder_, addFiles_, remove_, output_, browseOutput_, exact_, correction_,
             familyId_, jobs_, typ_, chooseTyp_, install_, build_, close_})
        w->setEnabled(!running);
    device_->setEnabled(!running && install_->isChecked());
    stopButton_->setEnabled(running);
    (running ? stopButton_ : build_)->setFocus();
}

void NationalDialog::say(const QString& line) {
    log_->appendPlainText(line);
}

// Starts only when idle and with valid options; a problem goes to the host's message and nothing
// starts. The job's run and its end callback share result through a shared pointer, so the result
// outlives this call. Log and bar are cleared before runJob_ so a refused start shows its line
// alone, and settings are kept only once the job has started, so a refused start leaves the
// previous ones.
void NationalDialog::build() {
    if (building_)
        return;
    NationalBuildOptions options;
    const std::string problem = nationalOptions(values(), defaults_, options);
    if (!problem.empty()) {
        host_.message(problem);
        return;
    }
    // Without a job runner the click does nothing, not even a message.
    if (!runJob_)
        return;
    auto result = std::make_shared<NationalResult>();
    // Posted from the building threads to this dialog, which outlives the job (see the top
    // of the header); the window's end of the job is posted after all of them.
    const auto post = [this](std::function<void()> call) {
        // Queued, so each call runs later on this dialog's thread in posting order and the
        // handlers touch widgets only there.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    // Captures options and the result pointer by value, so the job reads neither the widgets nor
    // the dialog's fields while it runs.
    auto run = [this, options, result, post](Host& host, Shell& shell) {
        NationalObserver observer;
        observer.planned = [this, post](int tiles, std::uint64_t bytes) {
            post([this, tiles, bytes] { planned(tiles, bytes); });
        };
        // The window's host passes its pace on here (a test acts while a tile starts).
        observer.started = [&host](const std::string&) { host.yield(); };
        observer.finished = [this, post](const TileOutcome& t) {
            post([this, t] { tileFinished(t); });
        };
        observer.stage = [this, post](const std::string& what) {
            post([this, what] { say(qt(what)); });
        };
        *result = buildNational(options, shell, host, observer);
    };
    log_->clear();
    bar_->setValue(0);
    bar_->setFormat(QString());
    // Counters start from zero so showBar shows 0/0 until planned gives the real totals.
    tiles_ = done_ = 0;
    todoBytes_ = doneBytes_ = 0;
    start_ = std::chrono::steady_clock::now();
    outDir_ = options.outDir;
    say(QStringLiteral("Building %1").arg(qt((options.outDir / "gmapsupp.img").string())));
    // When runJob_ refuses, building_ stays false and the controls stay enabled.
    if (!runJob_(run, [this, result] { ended(*result); })) {
        say(QStringLiteral("Not started: another command is running"));
        return;
    }
    building_ = true;
    showRunning(true);
    host_.status("Building " + (options.outDir / "gmapsupp.img").string());
    QStringList kept;
    for (const auto& s : options.sources)
        kept << qt(s.string());
    keepSetting(programFolder_, kSourcesKey, kept);
    keepSetting(programFolder_, kOutputKey, qt(options.outDir.string()));
    keepSetting(programFolder_, kJobsKey, options.jobs);
}

// Only asks the build to stop, through stop_ if set; building_ stays true until ended runs. Stop
// is disabled so it cannot be asked twice.
void NationalDialog::stop() {
    if (!building_)
        return;
    if (stop_)
        stop_();
    stopButton_->setEnabled(false);
    say(QStringLiteral("Stopping..."));
}

// While building, Escape, the title-bar close and Close only beep, so the dialog stays up for the
// events still to be posted.
void NationalDialog::reject() {
    if (building_) { // Stop first; closing the main window stops the build and closes
        QApplication::beep();
        return;
    }
    QDialog::reject();
}

// The clock restarts here, so the time estimate leaves out the planning time.
void NationalDialog::planned(int tiles, std::uint64_t bytes) {
    tiles_ = tiles;
    todoBytes_ = bytes;
    start_ = std::chrono::steady_clock::now();
    showBar();
}

// Reused tiles count as done but add no bytes, so they move the tile count but not the bar.
void NationalDialog::tileFinished(const TileOutcome& t) {
    ++done_;
    if (!t.reused)
        doneBytes_ += t.sourceBytes;
    say(qt(tileLine(t)));
    // Each warning is indented under its tile line and prefixed with its report's number.
    for (const auto& [number, report] : t.reports)
        for (const auto& w : report.warnings)
            say(qt("  " + number + ": mkgmap warning: " + w));
    showBar();
}

// part is the fraction of source bytes done, capped at 1, and is 1 when there is nothing to do.
// For example 250 of 1000 bytes after 60 s gives part 0.25, the bar at 250 of 1000 and 60 / 0.25 ×
// 0.75 = 180 s left. The estimate shows only while part lies strictly between 0.01 and 1.
void NationalDialog::showBar() {
    const double part =
        todoBytes_ ? std::min(1.0, static_cast<double>(doneBytes_) / todoBytes_) : 1.0;
    // With no tiles planned the bar stays empty even though part is 1.
    bar_->setValue(tiles_ == 0 ? 0 : static_cast<int>(part * 1000));
    QString text = QStringLiteral("%1/%2 tiles").arg(done_).arg(tiles_);
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (part > 0.01 && part < 1)
        text += qt(", about " + buildDurationText(t / part * (1 - part)) + " left");
    bar_->setFormat(text);
}

// Clears building_ before showRunning so Build and Close work again, and keeps r in last_. It logs
// device warnings, every error and the summary, filling the bar and logging the map's path only on
// success. onEnded gets the status built from outDir_, fixed when the build started, so edits to
// the output box since then do not change it; buildEnded is emitted last.
void NationalDialog::ended(const NationalResult& r) {
    building_ = false;
    last_ = r;
    for (const auto& w : r.deviceReport.warnings)
        say(qt("device map: mkgmap warning: " + w));
    for (const auto& e : r.errors)
        say(qt(e));
    say(qt(buildSummary(r)));
    if (r.ok) {
        bar_->setValue(1000);
        say(qt(r.gmapsupp.string()));
    }
    showRunning(false);
    if (onEnded)
        onEnded(nationalStatus(r, outDir_));
    emit buildEnded();
}

} // namespace gw
