/*
 * Decides whether the conversion's shared shape state points at the loaded product presets. The
 * menu switch and load() each end in apply(), so shape_.presets always follows both the switch and
 * the newest set; load() reports every skipped file in one message. presetFolder picks which
 * presets folder is read.
 */
#include "app/presetswitch.h"

#include "common/host.h"
#include "shape/convshp.h"
#include "shape/preset.h"

#include <QAction>
#include <QMenu>

#include <system_error>

namespace gw {

PresetSwitch::PresetSwitch(QMenu* preferences, ShapeState& shape, Host& host, QObject* owner)
    : QObject(owner), shape_(shape), host_(host), set_(std::make_shared<PresetSet>()) {
    mprPresets = new QAction(QStringLiteral("Use Product &Presets"), preferences);
    mprPresets->setObjectName(QStringLiteral("mprPresets"));
    mprPresets->setCheckable(true);
    mprPresets->setChecked(true);
    preferences->addAction(mprPresets);
    connect(mprPresets, &QAction::toggled, this, [this](bool on) {
        apply();
        host_.status(on ? "Product presets on: a table a preset recognises takes its types, "
                          "labels and levels from the preset"
                        : "Product presets off: every table is converted by its classes");
    });
    apply();
}

void PresetSwitch::load(const std::filesystem::path& folder) {
    folder_ = folder;
    // A new set is built rather than the old one changed in place, so whatever still shares the
    // old set through shape_.presets keeps it unchanged until apply().
    auto set = std::make_shared<PresetSet>(loadPresets(folder));
    if (!set->errors.empty()) {
        std::string text = set->errors.size() == 1 ? "A product preset was skipped:"
                                                   : "Some product presets were skipped:";
        for (const auto& e : set->errors)
            text += "\n" + e;
        host_.message(text);
    }
    set_ = std::move(set);
    apply();
}

void PresetSwitch::apply() {
    if (mprPresets->isChecked())
        shape_.presets = set_;
    else
        shape_.presets.reset();
}

std::filesystem::path presetFolder(const std::filesystem::path& programFolder,
                                   const std::filesystem::path& exeFolder) {
    const auto own = programFolder / "presets";
    std::error_code ec;
    // An error from is_directory counts as no folder, so the one beside the executable is used.
    if (exeFolder.empty() || std::filesystem::is_directory(own, ec))
        return own;
    return exeFolder / "presets";
}

} // namespace gw
