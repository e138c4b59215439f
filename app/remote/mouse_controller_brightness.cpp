#include "remote/mouse_controller.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace beamlet {

namespace {

// A brightness process still running when the program ends is told to finish (the worker ends
// at the end of its input) and stopped if it does not, so none outlives or warns at exit.
void endWithApplication(QProcess* process) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QObject::connect(app, &QCoreApplication::aboutToQuit, process, [process] {
        if (process->state() == QProcess::NotRunning) return;
        process->closeWriteChannel();
        if (process->waitForFinished(500)) return;
        process->kill();
        process->waitForFinished(500);
    });
}

}  // namespace

MouseController::~MouseController() {
    // Stopped here, not by QProcess's destructor, which would warn; disconnected first, so that
    // no completion reaches a controller half gone.
    for (const QPointer<QProcess>& process : std::as_const(m_processes)) {
        if (!process) continue;
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
        delete process.data();
    }
}

// Brightness processes never write anywhere we read unless asked to, and so can never stall on a
// full pipe.
QProcess* MouseController::newBrightnessProcess(bool readsOutput) {
    auto* process = new QProcess(this);
    endWithApplication(process);
    if (!readsOutput) process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    m_processes.removeAll(nullptr);
    m_processes.append(process);
    return process;
}

// Asks the system for the brightness once, without waiting for the answer; the worker is started
// at the same time so that the first change finds it running.
void MouseController::initBrightness() {
    startBrightnessWorker();
    QProcess* query = newBrightnessProcess(true);
    connect(query, &QProcess::finished, query,
            [this, query](int exitCode, QProcess::ExitStatus status) {
                query->deleteLater();
                if (status != QProcess::NormalExit || exitCode != 0) return;
                bool ok = false;
                const int level =
                    QString::fromUtf8(query->readAllStandardOutput()).trimmed().toInt(&ok);
                if (ok) m_currentBrightness = std::clamp(level, 0, 100);
            });
    connect(query, &QProcess::errorOccurred, query, [query](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) query->deleteLater();
    });
    query->start(m_commands.program, m_commands.queryArguments);
    query->closeWriteChannel();
}

// Records the level at once (step commands build on it) and applies only the last of a burst.
void MouseController::setBrightness(int level) {
    level = std::clamp(level, 0, 100);
    m_currentBrightness = level;
    m_debouncedLevel = level;
    m_brightnessDebounce.start();
}

void MouseController::brightnessUp() {
    setBrightness(m_currentBrightness + kBrightnessStep);
}

void MouseController::brightnessDown() {
    setBrightness(m_currentBrightness - kBrightnessStep);
}

void MouseController::startBrightnessWorker() {
    if (m_brightnessWorker || m_workerStarting) return;
    QProcess* worker = newBrightnessProcess(false);
    m_workerStarting = worker;
    connect(worker, &QProcess::started, worker, [this, worker] {
        if (m_workerStarting != worker) return;
        m_workerStarting = nullptr;
        m_brightnessWorker = worker;
    });
    const auto forget = [this, worker] {
        if (m_brightnessWorker == worker) m_brightnessWorker = nullptr;
        if (m_workerStarting == worker) m_workerStarting = nullptr;
        worker->deleteLater();
    };
    connect(worker, &QProcess::finished, worker, forget);
    // A failed write shows up here later and is ignored; an exit arrives through finished.
    connect(worker, &QProcess::errorOccurred, worker, [forget](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) forget();
    });
    worker->start(m_commands.program, m_commands.workerArguments);
}

// The steady path is one line to the running worker; without one, a one-shot process does the
// change, and what arrives while it runs collapses into a single pending level.
void MouseController::applyBrightness(int level) {
    if (m_brightnessWorker) {
        const QByteArray line = (m_commands.setCommand(level) + QLatin1Char('\n')).toUtf8();
        if (m_brightnessWorker->write(line) == line.size()) return;
        m_brightnessWorker = nullptr;
    }
    startBrightnessWorker();
    if (m_brightnessBusy) {
        m_pendingBrightness = level;
        return;
    }
    m_brightnessBusy = true;
    m_pendingBrightness.reset();
    QProcess* once = newBrightnessProcess(false);
    connect(once, &QProcess::finished, once, [this, once, level] {
        once->deleteLater();
        m_brightnessBusy = false;
        if (m_pendingBrightness && *m_pendingBrightness != level) {
            const int next = *m_pendingBrightness;
            m_pendingBrightness.reset();
            applyBrightness(next);
        }
    });
    connect(once, &QProcess::errorOccurred, once, [this, once](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        once->deleteLater();
        m_brightnessBusy = false;
    });
    once->start(m_commands.program, m_commands.setArguments(level));
    once->closeWriteChannel();
}

}  // namespace beamlet
