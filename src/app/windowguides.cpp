#include "app/windowguides.h"

#include "about/site.h"
#include "app/filemenu.h"
#include "app/mainwindow.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "output/outputpanel.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <memory>

namespace gw {

namespace {

const QString kFilterKey = QStringLiteral("open/filter");

QString iniName(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

} // namespace

OpenFilterMemory::OpenFilterMemory(std::filesystem::path iniFile) : iniFile_(std::move(iniFile)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(iniFile_, ec))
        last_ = QSettings(iniName(iniFile_), QSettings::IniFormat).value(kFilterKey).toString();
}

QString OpenFilterMemory::startFilter() const {
    return QString::fromStdString(openDialogStartFilter(last_.toStdString()));
}

void OpenFilterMemory::remember(const QString& filter) {
    const QString known = QString::fromStdString(openDialogFilterNamed(filter.toStdString()));
    if (known.isEmpty() || known == last_)
        return; // not one of the dialog's filters, or nothing new
    last_ = known;
    QSettings ini(iniName(iniFile_), QSettings::IniFormat);
    ini.setValue(kFilterKey, known.trimmed());
    ini.sync(); // a file that cannot be written leaves the memory of this run only
}

void addWindowGuides(MainWindow& w) {
    w.menus().addImgMenu(w.outputPanel().mlist()->actions());

    w.source().Command5()->setToolTip(
        QStringLiteral("Open a shapefile (.shp) or a Polish map (.mp) - Ctrl+O"));
    w.source().Command1()->setToolTip(QStringLiteral("Stop the work that is running"));

    if (w.state.curfile.empty() && w.status().panel(0)->text().isEmpty())
        w.status().setStatus(WindowStatus::firstStepHint());

    auto memory = std::make_shared<OpenFilterMemory>(siteSettingsPath(w.state.apppath));
    w.openFilesDialogHook = [&w, memory] {
        QString filter = memory->startFilter();
        const QStringList names = QFileDialog::getOpenFileNames(
            &w, QStringLiteral("Open"),
            QString::fromStdString(openFolder(w.state.recent, w.state.maindir)),
            QString::fromLatin1(kOpenDialogFilters), &filter, QFileDialog::HideNameFilterDetails);
        if (!names.isEmpty())
            memory->remember(filter);
        return names;
    };
}

} // namespace gw
