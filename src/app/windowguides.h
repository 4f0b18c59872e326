#pragma once
// What the window offers a new user and a keyboard user beside its controls: the IMG list's
// commands in the menu bar, tips on the source buttons, the first step in the status bar, and
// an Open dialog that starts on the filter used last.

#include <QString>
#include <QVariant>

#include <filesystem>

namespace gw {

class MainWindow;

// The program's own settings file, system/gridwell.ini (QSettings' INI form), beside the
// window's settings file and never that one: what the window keeps between runs ([open]
// filter, [window] target and tile, [preferences] switches, [merges] what made each merged
// map). A key that is missing or cannot be read gives `fallback`; a file that cannot be
// written keeps nothing, quietly.
QVariant keptSetting(const std::filesystem::path& programFolder, const QString& key,
                     const QVariant& fallback = {});
void keepSetting(const std::filesystem::path& programFolder, const QString& key,
                 const QVariant& value);
void forgetSetting(const std::filesystem::path& programFolder, const QString& key);

// The Open dialog's last filter: kept for the run and in the program's own settings file
// (system/gridwell.ini, [open] filter=), which the window's settings file never holds.
class OpenFilterMemory {
public:
    explicit OpenFilterMemory(std::filesystem::path iniFile);
    // The filter the dialog starts on (openDialogStartFilter of the one used last).
    QString startFilter() const;
    // The filter a file was opened with.
    void remember(const QString& filter);

private:
    std::filesystem::path iniFile_;
    QString last_;
};

// Adds them to a started window (programFolder known): the "IMG" menu with the entries of the IMG
// list's pop-up menu, the tips of ">>" and STOP, the first-step hint in the status bar while
// no file is open, and the Open dialog with its filter memory (openFilesDialogHook).
void addWindowGuides(MainWindow& window);

} // namespace gw
