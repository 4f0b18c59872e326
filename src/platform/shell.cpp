#include "platform/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace gw::platform {

namespace {

constexpr qsizetype kKeptOutput = 64 * 1024;

class QtProcess : public Process {
public:
    explicit QtProcess(std::unique_ptr<QProcess> p) : p_(std::move(p)) {}
    ~QtProcess() override {
        if (p_->state() != QProcess::NotRunning)
            kill();
    }

    bool finished() override {
        if (p_->state() != QProcess::NotRunning)
            p_->waitForFinished(0);
        drain();
        return p_->state() == QProcess::NotRunning;
    }

    int exitCode() const override {
        if (p_->exitStatus() == QProcess::CrashExit || p_->error() == QProcess::FailedToStart)
            return -1;
        return p_->exitCode();
    }

    std::string output() override {
        drain();
        return out_.toStdString();
    }

    void kill() override {
        if (p_->state() == QProcess::NotRunning)
            return;
        const auto pid = static_cast<pid_t>(p_->processId());
        if (pid > 0)
            ::kill(-pid, SIGTERM);
        if (!p_->waitForFinished(2000)) {
            if (pid > 0)
                ::kill(-pid, SIGKILL);
            p_->waitForFinished(2000);
        }
        drain();
    }

private:
    void drain() {
        out_ += p_->readAll();
        if (out_.size() > 2 * kKeptOutput)
            out_.remove(0, out_.size() - kKeptOutput);
    }

    std::unique_ptr<QProcess> p_;
    QByteArray out_;
};

} // namespace

bool QtShell::open(const std::string& document, std::string& error) {
    const QString doc = QString::fromStdString(document);
    const QUrl url = doc.contains(QStringLiteral("://")) ? QUrl(doc) : QUrl::fromLocalFile(doc);
    if (QDesktopServices::openUrl(url))
        return true;
    error = "no program of the desktop opened it";
    return false;
}

std::unique_ptr<Process> QtShell::start(const std::filesystem::path& script,
                                        const std::filesystem::path& workdir, std::string& error) {
    std::string commands;
    if (!batchCommands(script, commands, error))
        return nullptr;
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral("/bin/sh"));
    p->setArguments({QStringLiteral("-c"), QString::fromStdString(commands),
                     QString::fromStdString(script.string())});
    p->setWorkingDirectory(QString::fromStdString(workdir.string()));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that kill() reaches java as well as the shell.
    p->setChildProcessModifier([] { ::setpgid(0, 0); });
    p->start();
    if (!p->waitForStarted(10000)) {
        error = p->errorString().toStdString();
        return nullptr;
    }
    return std::make_unique<QtProcess>(std::move(p));
}

} // namespace gw::platform
