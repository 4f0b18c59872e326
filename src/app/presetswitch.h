#pragma once
// Preferences > "Use Product Presets" (on by default): the product presets of the program's
// folder (shape/preset.h), read once at start-up, are what the conversion looks in while the
// switch is on; off, every table is converted by its classes.

#include <QObject>

#include <filesystem>
#include <memory>

class QAction;
class QMenu;

namespace gw {

class Host;
struct PresetSet;
struct ShapeState;

class PresetSwitch : public QObject {
    Q_OBJECT
public:
    // Adds the switch to the Preferences menu; owned by `owner` (the menus).
    PresetSwitch(QMenu* preferences, ShapeState& shape, Host& host, QObject* owner);

    // Reads every preset of the folder (a missing folder gives none) and puts them in use while
    // the switch is on. The files that were skipped are named, with the line at fault, in one
    // message; the others are used.
    void load(const std::filesystem::path& folder);

    const PresetSet& presets() const { return *set_; }
    // The folder load() read (empty before).
    const std::filesystem::path& folder() const { return folder_; }
    QAction* mprPresets = nullptr;

private:
    void apply();

    ShapeState& shape_;
    Host& host_;
    std::shared_ptr<const PresetSet> set_;
    std::filesystem::path folder_;
};

// The presets folder of the program: `presets` in its folder; when the program works in
// another folder (the per-user data folder of an installed program) that has none, the one
// beside the executable.
std::filesystem::path presetFolder(const std::filesystem::path& programFolder,
                                   const std::filesystem::path& exeFolder);

} // namespace gw
