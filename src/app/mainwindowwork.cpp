// The main window's long commands: conversion, the preview of a map file and the correction
// pass (Check, with its KML, and Apply). Their long part runs off the window's thread while the
// window stays live; each command ends with one status line saying what it did.
//
// Sharing with the worker is kept sound this way:
// - the command's guard is held until the work has ended, so no other command starts (they
//   are refused with a beep); STOP is not a command and only sets an atomic flag;
// - the menu bar is disabled meanwhile: some of its entries change `shape` directly (the exact
//   datum switch) or open windows that do;
// - the work gets copies of what it reads from the window (the correction boxes, the target,
//   the woodland box, the region and tile), and a copy of `state` for the conversion, which
//   the window takes back when it has ended; `grid` is not used by the work;
// - `shape` is the conversion's alone while it runs: the attribute view and the preview let
//   go of it before the work starts and take it again after;
// - everything the work shows (bar, captions, status, drawing, messages, the recent entries)
//   is done on the window's thread (WorkerHost, PostedCanvas, WindowShell, posted updatmf).

#include "app/mainwindow.h"

#include "app/previewbox.h"
#include "app/sourcearea.h"
#include "app/statusline.h"
#include "app/windowmenus.h"
#include "app/workerhost.h"
#include "common/filename.h"
#include "grid/correction.h"
#include "grid/datum.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "preview/plotmp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <exception>
#include <filesystem>

namespace gw {

namespace {
QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// How long the closing sequence waits for stopped work to end.
constexpr int kCloseWaitMs = 10000;
} // namespace

void MainWindow::runWork(const std::function<void(Host&, Canvas&, Shell&)>& work,
                         std::string* lastStatus) {
    WorkerHost host(qthost_, *this, stopflag, closing_);
    host.pace = workerPace;
    PostedCanvas canvas(source_->preview(), *this, closing_);
    WindowShell shell(output_->shell(), *this);
    menus_->setEnabled(false);
    workRunning_ = true;
    try {
        runOffThread(
            *this,
            [&] {
                work(host, canvas, shell);
                canvas.flush();
            },
            [this] {
                workRunning_ = false;
                emit workEnded();
            });
    } catch (const std::exception& e) {
        qthost_.message(e.what());
    }
    workRunning_ = false;
    menus_->setEnabled(true);
    qthost_.busyoff();
    if (lastStatus)
        *lastStatus = host.lastStatus();
}

bool MainWindow::stopWorkBeforeClosing() {
    closing_ = true;
    stopflag = true;
    QTimer tick; // wakes the wait below now and then
    tick.start(50);
    QElapsedTimer waited;
    waited.start();
    while (workRunning_ && waited.elapsed() < kCloseWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    closing_ = false;
    if (workRunning_) {
        qthost_.status("Still stopping: close the window again in a moment");
        return false;
    }
    return true;
}

void MainWindow::showCaption(const std::string& file) {
    setWindowTitle(file.empty() ? QStringLiteral("Gridwell") : fromUtf8(file));
}

// ---- Conversion ----

bool MainWindow::convertOffThread(AppState& work, std::string& note, const ConvertWork& convert) {
    const ProjPaths projPaths = datumSearchPaths(state.apppath);
    work = state;
    stopflag = false;
    bool ok = false;
    runWork([&](Host& host, Canvas& canvas, Shell&) { ok = convert(host, canvas, projPaths); },
            &note);
    return ok;
}

bool MainWindow::convertShapefile() {
    // The table and the preview's sketch are rebuilt by the conversion: both let go of
    // `shape` first.
    source_->clearTable();
    source_->preview().clear();
    const Correction correction = tilePicker_->correction();
    const std::string source = state.curfile;
    AppState work;
    std::string note;
    const bool ok =
        convertOffThread(work, note, [&](Host& host, Canvas& canvas, const ProjPaths& projPaths) {
            return convshp(work, shape, host, canvas, correction, work.apppath, projPaths);
        });
    const bool stopped = !ok && stopflag.load();
    const std::string out =
        (std::filesystem::path(state.apppath) / (ftrim(source) + ".mp")).string();
    state.curfile = stopped ? source : work.curfile;

    source_->showTable(&shape.table, shape.classes);
    source_->setSourceName(fromUtf8(ftrim(state.curfile)));
    const bool wrote = state.curfile != source; // a map was made (whole or up to a fault)
    if (wrote) {
        source_->preview().showShape(shape.view);
        showCaption(state.curfile);
    } else {
        // Stopped (the old map stays) or refused: no map of this file is on screen.
        source_->preview().clear();
        showCaption({});
    }
    if (ok)
        qthost_.status(
            convertedStatus(source, state.curfile,
                            shape.exactDatum ? std::string() : correctionAdded(correction), note));
    else if (stopped)
        qthost_.status(stoppedStatus(out));
    else if (wrote)
        qthost_.status(convertFaultStatus(source, state.curfile));
    else
        qthost_.status(notConvertedStatus(source));
    return ok;
}

// ---- The preview of a map file ----

bool MainWindow::previewPolish(const QString& path) {
    PreviewBox& box = source_->preview();
    box.clear();
    const std::filesystem::path file(path.toStdString());
    WholeText text;
    PolishFit fit;
    bool ok = true;
    stopflag = false;
    runWork([&](Host& host, Canvas& canvas, Shell&) {
        text = loadtext(host, file, &ok);
        plotText(host, canvas, text.view(), file.string(), nullptr, &fit);
    });
    const bool stopped = stopflag.load();
    box.keepPolish(qthost_, std::move(text), file.string(), fit);
    // A file that was read is the one on screen (also when it holds nothing to draw).
    showCaption(ok ? file.string() : std::string());
    if (!ok)
        qthost_.status(notOpenedStatus(file.string()));
    else if (stopped && fit.measured)
        qthost_.status(stoppedStatus(file.string(), false));
    else
        qthost_.status(openedStatus(file.string(), fit.measured));
    return ok;
}

// ---- The correction pass ----

void MainWindow::gotile(bool apply) {
    GotileInput in;
    in.apply = apply;
    in.region = tilePicker_->region();
    in.tile = tilePicker_->tile();
    in.curfile = state.curfile;
    in.target = output_->target().toStdString();
    in.boxes = tilePicker_->correction();
    in.combo2 = output_->woodland().toStdString();
    in.apppath = state.apppath;
    PassEnd end = PassEnd::Failed;
    std::uint64_t sections = 0;
    stopflag = false;
    runWork([&](Host& host, Canvas&, Shell& shell) {
        const auto recent = [this](const std::string& path) {
            QMetaObject::invokeMethod(
                this, [this, path] { updatmf(path); }, Qt::QueuedConnection);
        };
        end = gw::gotile(in, host, shell, recent, &sections);
    });
    const bool stopped = stopflag.load();
    // An applied pass allows the IMG build, also when STOP ended it; a check never does, nor
    // a pass that failed. A refused one (Cancel, no tile) changes nothing.
    if (!apply)
        state.corrdone = false;
    else if (end != PassEnd::Refused)
        state.corrdone = end == PassEnd::Done || end == PassEnd::Stopped;
    if (end != PassEnd::Refused)
        state.corrstopped = apply && end == PassEnd::Stopped;

    const std::string kml = (in.apppath / "fr0.kml").string();
    if (apply) {
        if (end == PassEnd::Done)
            qthost_.status(appliedStatus(in.target, sections, in.boxes));
        else if (end == PassEnd::Stopped)
            qthost_.status(stoppedPassStatus(in.target));
        else if (stopped)
            qthost_.status(stoppedStatus(in.target));
        else
            qthost_.status(notAppliedStatus(in.target));
    } else {
        if (stopped && end != PassEnd::Refused)
            qthost_.status(stoppedStatus(kml));
        else if (end == PassEnd::Done)
            qthost_.status(checkedStatus(in.curfile, sections, in.boxes, kml));
        else
            qthost_.status(notCheckedStatus(in.curfile));
    }
}

} // namespace gw
