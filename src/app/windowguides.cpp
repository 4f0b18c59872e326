/*
 * Keeps small settings in the program's own INI file, found by siteSettingsPath, and adds the
 * window's guides for new users. readKept leaves the file untouched when it does not exist, and
 * writeKept either sets or removes a key. OpenFilterMemory loads the last Open filter once and
 * rewrites it only when it changes. addWindowGuides installs a dialog hook that shares one such
 * memory across every Open.
 */
#include "app/windowguides.h"

#include "about/site.h"
#include "app/filemenu.h"
#include "app/mainwindow.h"
#include "app/screenfit.h"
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

QVariant readKept(const std::filesystem::path& iniFile, const QString& key,
                  const QVariant& fallback) {
    std::error_code ec;
    // The error_code form does not throw, so a path that cannot be checked reads as not a regular
    // file.
    if (!std::filesystem::is_regular_file(iniFile, ec))
        return fallback; // nothing kept yet (and no FIFO or folder is read)
    return QSettings(iniName(iniFile), QSettings::IniFormat).value(key, fallback);
}

void writeKept(const std::filesystem::path& iniFile, const QString& key, const QVariant* value) {
    QSettings ini(iniName(iniFile), QSettings::IniFormat);
    // A null value means forget: the key is removed instead of set.
    if (value)
        ini.setValue(key, *value);
    else
        ini.remove(key);
    // Writes the file now. The result of sync is not read, so a file that cannot be written keeps
    // nothing, quietly.
    ini.sync();
}

} // namespace

QVariant keptSetting(const std::filesystem::path& programFolder, const QString& key,
                     const QVariant& fallback) {
    return readKept(siteSettingsPath(programFolder), key, fallback);
}

void keepSetting(const std::filesystem::path& programFolder, const QString& key,
                 const QVariant& value) {
    writeKept(siteSettingsPath(programFolder), key, &value);
}

void forgetSetting(const std::filesystem::path& programFolder, const QString& key) {
    writeKept(siteSettingsPath(programFolder), key, nullptr);
}

OpenFilterMemory::OpenFilterMemory(std::filesystem::path iniFile) : iniFile_(std::move(iniFile)) {
    last_ = readKept(iniFile_, kFilterKey, QString()).toString();
}

QString OpenFilterMemory::startFilter() const {
    return QString::fromStdString(openDialogStartFilter(last_.toStdString()));
}

void OpenFilterMemory::remember(const QString& filter) {
    // openDialogFilterNamed maps the dialog's text to one of its own filters; an empty result
    // means the text matched none.
    const QString known = QString::fromStdString(openDialogFilterNamed(filter.toStdString()));
    if (known.isEmpty() || known == last_)
        return; // not one of the dialog's filters, or nothing new
    last_ = known;
    const QVariant value(known.trimmed());
    writeKept(iniFile_, kFilterKey, &value); // unwritable: the memory of this run only
}

void addWindowGuides(MainWindow& w) {
    w.menus().addImgMenu(w.outputPanel().imgListMenu()->actions());

    w.source().openButton()->setToolTip(
        QStringLiteral("Open a shapefile (.shp) or a Polish map (.mp) - Ctrl+O"));
    w.source().stopButton()->setToolTip(QStringLiteral("Stop the work that is running"));

    // The hint goes in only when no file is open and panel 1 is still empty, so a status shown
    // earlier is not overwritten.
    if (w.state.currentFile.empty() && w.status().panel(0)->text().isEmpty())
        w.status().setStatus(WindowStatus::firstStepHint());

    // Held by shared_ptr, so the copy captured in the hook keeps it alive as long as the hook
    // exists, and one memory serves every Open.
    auto memory = std::make_shared<OpenFilterMemory>(siteSettingsPath(w.state.programFolder));
    w.openFilesDialogHook = [&w, memory] {
        // As QFileDialog::getOpenFileNames, made no larger than the screen's available area.
        QFileDialog dialog(
            &w, QStringLiteral("Open"),
            QString::fromStdString(openFolder(w.state.recent, w.state.openDialogFolder)),
            QString::fromLatin1(kOpenDialogFilters));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOptions(QFileDialog::HideNameFilterDetails);
        dialog.selectNameFilter(memory->startFilter());
        fitResizableDialogOnShow(dialog);
        // Cancel returns an empty list and leaves the remembered filter as it was.
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        const QStringList names = dialog.selectedFiles();
        if (!names.isEmpty())
            memory->remember(dialog.selectedNameFilter());
        return names;
    };
}

} // namespace gw
