// File > "Build Great Britain...": the national build's dialog (app/nationaldialog) wired to
// the window: its defaults from what the window knows, its Build as the window's job.

#include "app/mainwindow.h"

#include "app/nationaldialog.h"
#include "app/presetswitch.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "grid/tilepicker.h"
#include "output/devicesettings.h"

namespace gw {

void MainWindow::buildGreatBritain() {
    auto guard = beginCommand();
    if (!guard)
        return;
    if (!national_) {
        national_ = new NationalDialog(qthost_, state.programFolder, this);
        national_->setJobRunner(
            [this](std::function<void(Host&, Shell&)> work, std::function<void()> done) {
                auto g = beginCommand(); // refused (with its word) while another command runs
                if (!g)
                    return false;
                startJob([work = std::move(work)](Host& host, Canvas&,
                                                  Shell& shell) { work(host, shell); },
                         [done = std::move(done)](const std::string&) { done(); },
                         QStringLiteral("the Great Britain build"));
                return true;
            });
        national_->setStopper([this] { stopRequested = true; });
        national_->onEnded = [this](const std::string& status) { qthost_.status(status); };
    }
    if (national_->isVisible()) { // open already: what the user set there stays
        national_->raise();
        national_->activateWindow();
        return;
    }
    NationalDefaults d;
    d.presetsDir = presets_->folder();
    d.projPaths = datumSearchPaths(state.programFolder);
    d.mkgmapJar = state.mkgmapJar;
    // gridwell-cli's own words: a build from either reuses the tiles of the other.
    d.programVersion = "gridwell-cli " + shortestSingle(state.programVersion);
    readDeviceSettings(deviceSettingsPath(state.programFolder), d.device, qthost_);
    d.exactDatum = shape.exactDatum;
    d.correction = tilePicker_->correction();
    national_->setDefaults(d);
    national_->show();
    national_->raise();
    national_->activateWindow();
}

} // namespace gw
