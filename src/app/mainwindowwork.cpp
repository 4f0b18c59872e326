// The main window's long commands: conversion, the merge, the preview of a map file and the
// correction pass (Check, with its KML, and Apply). Each is a job: it starts on the window's
// thread, its long part runs in a worker thread while the window stays live (the window never
// waits for it), and its end is delivered to the window's thread, which applies the result
// (the rules are in jobresult.h) and ends with one status line saying what it did.
//
// Sharing with the worker is kept sound this way:
// - while a job runs every command is refused (with a beep); STOP is not a command and only
//   sets an atomic flag; closing stops the job and closes when it has ended;
// - the menu bar is disabled meanwhile: some of its entries change `shape` directly (the exact
//   datum switch) or open windows that do;
// - the job gets copies of what it reads from the window (the correction boxes, the target,
//   the woodland box, the region and tile), and a copy of `state` for the conversion, which
//   the window takes back when it has ended; `grid` is not used by the work;
// - `shape` is the conversion's alone while it runs: the attribute view and the preview let
//   go of it before the work starts and take it again after;
// - everything the work shows (bar, captions, status, drawing, messages, the recent entries)
//   is done on the window's thread (WorkerHost, PostedCanvas, WindowShell, posted addRecentFile);
// - what the job and its end share lives in the job (shared pointers the two lambdas hold).

#include "app/mainwindow.h"

#include "app/jobresult.h"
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
#include "widgets/tilelabel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

namespace gw {

namespace {
QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// How long the closing sequence waits for a stopped job to end.
constexpr int kCloseWaitMs = 10000;

using ProjPaths = std::vector<std::filesystem::path>;

// The job's shell, noting why the last document it was asked to open did not open (the
// correction pass reports it with a message only).
class OpenNotingShell : public Shell {
public:
    explicit OpenNotingShell(Shell& shell) : shell_(shell) {}
    bool open(const std::string& document, std::string& error) override {
        const bool ok = shell_.open(document, error);
        openError = ok ? std::string() : (error.empty() ? std::string("unknown fault") : error);
        return ok;
    }
    std::unique_ptr<Process> start(const std::filesystem::path& script,
                                   const std::filesystem::path& workdir,
                                   std::string& error) override {
        return shell_.start(script, workdir, error);
    }
    std::string openError;

private:
    Shell& shell_;
};
} // namespace

struct MainWindow::Job {
    Job(MainWindow& window, JobWork w, JobDone d)
        : host(window.qthost_, window, window.stopRequested, window.closing_),
          canvas(window.source_->preview(), window, window.closing_),
          shell(window.output_->shell(), window), work(std::move(w)), done(std::move(d)) {}
    WorkerHost host;
    PostedCanvas canvas;
    WindowShell shell;
    JobWork work;
    JobDone done;
    std::exception_ptr error;
    std::atomic<bool> ended{false};
    std::thread thread;
};

void MainWindow::startJob(JobWork work, JobDone done, const QString& what) {
    if (job_) { // one job at a time: its command has not ended
        refuseWhileBusy();
        return;
    }
    stopRequested = false;
    job_ = std::make_shared<Job>(*this, std::move(work), std::move(done));
    job_->host.pace = workerPace;
    jobWhat_ = what;
    menus_->setEnabled(false);
    menus_->setToolTip(QString::fromStdString(busyStatus(what.toStdString())));
    quitWhileBusy_->setEnabled(true);
    Job* job = job_.get();
    job->thread = std::thread([this, job] {
        try {
            job->work(job->host, job->canvas, job->shell);
            job->canvas.flush();
        } catch (...) {
            job->error = std::current_exception();
        }
        job->ended = true;
        // Posted after everything the work posted: the end runs after all of it.
        QMetaObject::invokeMethod(
            this, [this] { finishJob(); }, Qt::QueuedConnection);
    });
}

void MainWindow::runJob(std::function<void(Host& host, Shell& shell)> work,
                        std::function<void()> done) {
    startJob([work = std::move(work)](Host& host, Canvas&, Shell& shell) { work(host, shell); },
             [this, done = std::move(done)](const std::string& lastStatus) {
                 if (done)
                     done();
                 // The end repaints the picked tile, whose error note (Show Tile Errors) must
                 // not replace the command's own line (Fill Every Tile's summary).
                 const int tile = state.selectedTile;
                 const QString shown = status_->panel(0)->text();
                 if (!lastStatus.empty() && tile >= 0 && tile < 100 && !shown.isEmpty() &&
                     shown == tilePicker_->tileLabel(static_cast<std::size_t>(tile))->toolTip())
                     qthost_.status(lastStatus);
             });
}

void MainWindow::finishJob() {
    if (!job_)
        return;
    std::shared_ptr<Job> job = std::move(job_);
    job->thread.join();
    menus_->setEnabled(true);
    menus_->setToolTip(QString());
    quitWhileBusy_->setEnabled(false);
    jobWhat_.clear();
    qthost_.hideBusy();
    if (job->error) {
        try {
            std::rethrow_exception(job->error);
        } catch (const std::exception& e) {
            qthost_.message(e.what());
        } catch (...) {
            qthost_.message("The command ended with an unknown fault");
        }
    }
    const bool closeNow = closeWhenEnded_;
    closeWhenEnded_ = false;
    closing_ = false;
    if (closeWait_)
        closeWait_->stop();
    try {
        job->done(job->host.lastStatus());
    } catch (const std::exception& e) {
        qthost_.message(e.what());
    }
    job.reset();
    emit workEnded();
    if (closeNow)
        close();
}

void MainWindow::endJobNow() {
    // What the job waits for on the window's thread (an answer, a drawing batch) is dropped,
    // so it can end; nothing it posted runs any more.
    closing_ = true;
    stopRequested = true;
    while (!job_->ended.load()) {
        QCoreApplication::removePostedEvents(this);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    job_->thread.join();
    QCoreApplication::removePostedEvents(this);
    job_.reset();
}

void MainWindow::closeAfterJob() {
    if (closeWhenEnded_)
        return; // already waiting
    closeWhenEnded_ = true;
    closing_ = true;
    stopRequested = true;
    if (!closeWait_) {
        closeWait_ = new QTimer(this);
        closeWait_->setSingleShot(true);
        connect(closeWait_, &QTimer::timeout, this, [this] {
            if (!closeWhenEnded_)
                return;
            closeWhenEnded_ = false;
            closing_ = false;
            qthost_.status("Still stopping: close the window again in a moment");
        });
    }
    closeWait_->start(kCloseWaitMs);
}

void MainWindow::showCaption(const std::string& file) {
    setWindowTitle(file.empty() ? QStringLiteral("Gridwell") : fromUtf8(file));
}

void MainWindow::applyOutcome(const JobOutcome& outcome) {
    showCaption(outcome.caption);
    if (!outcome.status.empty())
        qthost_.status(outcome.status);
    if (!outcome.recent.empty())
        addRecentFile(outcome.recent);
}

// ---- Conversion ----

void MainWindow::convertShapefile(bool fromRecentEntry) {
    // The table and the preview's sketch are rebuilt by the conversion: both let go of
    // `shape` first.
    source_->clearTable();
    source_->preview().clear();
    auto end = std::make_shared<ConversionEnd>();
    end->source = state.currentFile;
    end->programFolder = state.programFolder;
    end->boxes = tilePicker_->correction();
    end->fromRecentEntry = fromRecentEntry;
    auto work = std::make_shared<AppState>(state);
    const ProjPaths projPaths = datumSearchPaths(state.programFolder);
    startJob(
        [this, end, work, projPaths](Host& host, Canvas& canvas, Shell&) {
            end->ok = shapefileToPolish(*work, shape, host, canvas, end->boxes, work->programFolder,
                                        projPaths);
        },
        [this, end, work](const std::string& note) {
            end->stopped = !end->ok && stopRequested.load();
            end->made = work->currentFile;
            end->exactDatum = shape.exactDatum;
            end->note = note;
            bool mapShown = false;
            const JobOutcome outcome = conversionOutcome(*end, &mapShown);
            state.currentFile = outcome.currentFile;
            source_->showTable(&shape.table, shape.classes);
            source_->setSourceName(fromUtf8(baseName(state.currentFile)));
            if (mapShown)
                source_->preview().showShape(shape.view);
            else
                source_->preview().clear(); // stopped or refused: no map of this file is shown
            applyOutcome(outcome);
        },
        QStringLiteral("the conversion"));
}

// ---- The preview of a map file ----

void MainWindow::previewPolish(const QString& path, bool fromRecentEntry) {
    source_->preview().clear();
    struct Read {
        MapReadEnd end;
        WholeText text;
        PolishFit fit;
    };
    auto read = std::make_shared<Read>();
    read->end.path = path.toStdString();
    read->end.fromRecentEntry = fromRecentEntry;
    startJob(
        [read](Host& host, Canvas& canvas, Shell&) {
            const std::filesystem::path file(read->end.path);
            read->text = loadText(host, file, &read->end.read);
            plotText(host, canvas, read->text.view(), read->end.path, nullptr, &read->fit);
        },
        [this, read](const std::string&) {
            read->end.stopped = stopRequested.load();
            read->end.measured = read->fit.measured;
            source_->preview().keepPolish(
                makePolishSnapshot(std::move(read->text), read->end.path, read->fit));
            applyOutcome(mapReadOutcome(read->end));
        },
        QStringLiteral("reading the map"));
}

// ---- The correction pass ----

void MainWindow::runCorrectionPass(bool apply) {
    CorrectionPassInput in;
    in.apply = apply;
    in.region = tilePicker_->region();
    in.tile = tilePicker_->tile();
    in.currentFile = state.currentFile;
    in.target = output_->target().toStdString();
    in.boxes = tilePicker_->correction();
    in.woodlandText = output_->woodland().toStdString();
    in.programFolder = state.programFolder;
    auto run = std::make_shared<PassRun>();
    run->apply = apply;
    run->source = in.currentFile;
    run->target = in.target;
    run->programFolder = in.programFolder;
    run->boxes = in.boxes;
    auto openError = std::make_shared<std::string>();
    // The line while the pass runs (its end replaces it); a refusal says why instead.
    if (!in.currentFile.empty() && (!apply || !in.target.empty()))
        qthost_.status(apply ? applyingStatus(in.currentFile, in.target, in.boxes)
                             : checkingStatus(in.currentFile, in.boxes));
    startJob(
        [this, in, run, openError](Host& host, Canvas&, Shell& shell) {
            const auto recent = [this](const std::string& path) {
                QMetaObject::invokeMethod(
                    this, [this, path] { addRecentFile(path); }, Qt::QueuedConnection);
            };
            OpenNotingShell noting(shell);
            run->end = gw::runCorrectionPass(in, host, noting, recent, &run->sections);
            *openError = noting.openError;
        },
        [this, run, openError](const std::string&) {
            run->stopped = stopRequested.load();
            const PassOutcome outcome =
                passOutcome(*run, state.correctionApplied, state.correctionStopped);
            state.correctionApplied = outcome.correctionApplied;
            state.correctionStopped = outcome.correctionStopped;
            const bool checked = !run->apply && run->end == PassEnd::Done && !run->stopped;
            if (checked && !openError->empty())
                qthost_.status(checkedNotShownStatus(run->source, run->sections, run->boxes,
                                                     (run->programFolder / "fr0.kml").string(),
                                                     *openError));
            else
                qthost_.status(outcome.status);
        },
        apply ? QStringLiteral("Apply Correction") : QStringLiteral("Check Correction"));
}

} // namespace gw
