#include "app/settingsdialog.h"

#include "common/appstate.h"
#include "common/numtext.h"
#include "widgets/folderlist.h"
#include "widgets/widgetnames.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace gw {

namespace {

// The mkgmap.jar of Debian's mkgmap package.
constexpr const char* kDebianJar = "/usr/share/mkgmap/mkgmap.jar";

QString arrayName(const char* array, int index) {
    return QLatin1String(array) + QLatin1Char('_') + QString::number(index);
}

} // namespace

SettingsDialog::SettingsDialog(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);

    const QString mainCaption = QStringLiteral("Main mp/shp Directory");
    Label1[0] = named(new QLabel(mainCaption, Shape1), arrayName("Label1", 0), mainCaption);
    Text1[0] = named(new QLineEdit(Shape1), arrayName("Text1", 0), mainCaption);
    Drive1 = named(new DriveList(Shape1), QStringLiteral("Drive1"), QStringLiteral("Drive"));
    Dir1 = named(new FolderList(Shape1), QStringLiteral("Dir1"), QStringLiteral("Folder"));
    Dir1->setMinimumHeight(140);
    const QString dbl = QStringLiteral("Double Click");
    Label1[2] = named(new QLabel(dbl, Shape1), arrayName("Label1", 2), dbl);

    const QString jarCaption = QStringLiteral("Mkgmap.jar");
    Label1[3] = named(new QLabel(jarCaption, Shape1), arrayName("Label1", 3), jarCaption);
    Text1[3] = named(new QLineEdit(Shape1), arrayName("Text1", 3), jarCaption);
    Command2[1] = named(new QPushButton(QStringLiteral("<<"), Shape1), arrayName("Command2", 1),
                        QStringLiteral("Choose mkgmap.jar"));
    Command2[1]->setAutoDefault(false);

    // Rows that are never shown and have no behaviour.
    const QString imgCaption = QStringLiteral("IMG Directory");
    Label1[4] = named(new QLabel(imgCaption, this), arrayName("Label1", 4), imgCaption);
    Text1[2] = named(new QLineEdit(this), arrayName("Text1", 2), imgCaption);
    const QString sendCaption = QStringLiteral("Sendmap20.exe");
    Label1[5] = named(new QLabel(sendCaption, this), arrayName("Label1", 5), sendCaption);
    Text1[1] = named(new QLineEdit(this), arrayName("Text1", 1), sendCaption);
    Command2[0] = named(new QPushButton(QStringLiteral("<<"), this), arrayName("Command2", 0),
                        QStringLiteral("Choose Sendmap20.exe"));
    for (QWidget* w : {static_cast<QWidget*>(Label1[4]), static_cast<QWidget*>(Text1[2]),
                       static_cast<QWidget*>(Label1[5]), static_cast<QWidget*>(Text1[1]),
                       static_cast<QWidget*>(Command2[0])})
        w->hide();

    Command1 = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Command1"),
                     QStringLiteral("OK"));

    auto* grid = new QGridLayout(Shape1);
    grid->addWidget(Label1[0], 0, 0, 1, 2);
    grid->addWidget(Text1[0], 1, 0, 1, 2);
    grid->addWidget(Drive1, 2, 0, 1, 2);
    grid->addWidget(Dir1, 3, 0, 1, 2);
    grid->addWidget(Label1[2], 4, 0, 1, 2);
    grid->addWidget(Label1[3], 5, 0, 1, 2);
    grid->addWidget(Text1[3], 6, 0);
    grid->addWidget(Command2[1], 6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Shape1);
    layout->addLayout(buttons);
    Text1[0]->setMinimumWidth(320);

    connect(Drive1, &DriveList::driveChanged, this, &SettingsDialog::driveChanged);
    connect(Dir1, &FolderList::pathChanged, this, &SettingsDialog::folderChanged);
    // On pressing, not on a completed click; the Sendmap row's button does nothing.
    connect(Command2[1], &QPushButton::pressed, this, &SettingsDialog::chooseJar);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // Load: the folder list starts in the current folder, then moves to maindir when that is a
    // folder (which runs the change handler and so rewrites maindir in the list's form).
    Text1[0]->setText(QString::fromStdString(state_.maindir));
    {
        const QSignalBlocker quiet(Dir1);
        Dir1->setPath(QDir::currentPath());
    }
    const QString maindir = QString::fromStdString(state_.maindir);
    if (!maindir.isEmpty() && QFileInfo(maindir).isDir() &&
        QDir::cleanPath(QDir(maindir).absolutePath()) != Dir1->path())
        Dir1->setPath(maindir);
    Drive1->selectDriveOf(Dir1->path());
    Text1[3]->setText(QString::fromStdString(state_.jarpath));
    setFixedSize(sizeHint());
}

void SettingsDialog::driveChanged(const QString& drive) {
    if (QFileInfo(drive).isDir())
        Dir1->setPath(drive);
}

void SettingsDialog::folderChanged(const QString& folder) {
    Text1[0]->setText(folder);
    state_.maindir = folder.toStdString();
    Drive1->selectDriveOf(folder);
}

QString SettingsDialog::jarStartFolder() const {
    const QFileInfo jar(QString::fromStdString(state_.jarpath));
    if (!state_.jarpath.empty() && jar.isFile())
        return jar.absolutePath();
    if (QFileInfo(QLatin1String(kDebianJar)).isFile())
        return QFileInfo(QLatin1String(kDebianJar)).absolutePath();
    return QString::fromStdString(state_.maindir);
}

void SettingsDialog::chooseJar() {
    if (!contains(state_.jarpath, ".jar"))
        state_.jarpath = "*.jar";
    const QString start = jarStartFolder();
    QString chosen;
    if (fileDialogHook) {
        chosen = fileDialogHook(start);
    } else {
        chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), start,
                                              QStringLiteral("*.jar"));
    }
    // The button was pressed when the file dialog took the mouse: let it come up again.
    Command2[1]->setDown(false);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    state_.jarpath = chosen.toStdString();
    Text1[3]->setText(chosen);
}

void showSettings(AppState& state, QWidget* parent, const std::function<void()>& savedata) {
    {
        SettingsDialog dialog(state, parent);
        dialog.exec();
    }
    if (savedata)
        savedata();
}

SettingsMenu::SettingsMenu(QAction* mpr, AppState& state, WindowServices& services, QWidget* window,
                           QObject* owner)
    : QObject(owner), state_(state), services_(services), window_(window) {
    if (mpr)
        connect(mpr, &QAction::triggered, this, &SettingsMenu::mprClick);
}

void SettingsMenu::mprClick() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    showSettings(state_, window_, [this] { services_.savedata(); });
}

} // namespace gw
