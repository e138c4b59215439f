#include "remote/mouse_controller.h"
#include "remote/mouse_controller_state.h"

#include <QCoreApplication>

#include <algorithm>

namespace beamlet {

using detail::controllerState;
using detail::ControllerState;

namespace {

// A brightness process still running when the program ends is told to finish (the worker ends
// at the end of its input) and stopped if it does not, so none outlives or warns at exit.
void endWithApplication(QProcess* process) {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [process] {
                         if (process->state() == QProcess::NotRunning) return;
                         process->closeWriteChannel();
                         if (process->waitForFinished(500)) return;
                         process->kill();
                         process->waitForFinished(500);
                     });
}

// Brightness processes never write anywhere we read, and can never stall on a full pipe.
QProcess* newQuietProcess() {
    auto* process = new QProcess(QCoreApplication::instance());
    endWithApplication(process);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    return process;
}

// Every brightness process started since the last reset, so that a reset can stop them.
QList<QPointer<QProcess>>& liveProcesses() {
    static auto* list = new QList<QPointer<QProcess>>;
    return *list;
}

void track(QProcess* process) {
    auto& list = liveProcesses();
    list.removeAll(nullptr);
    list.append(process);
}

}  // namespace

namespace detail {

void resetBrightness(ControllerState& s) {
    ++s.generation;
    for (const QPointer<QProcess>& process : std::as_const(liveProcesses())) {
        if (!process) continue;
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
        process->deleteLater();
    }
    liveProcesses().clear();
    s.brightnessWorker = nullptr;
    s.workerStarting = nullptr;
    s.brightnessBusy = false;
    s.pendingBrightness.reset();
}

}  // namespace detail

void MouseController::setBrightnessCommands(BrightnessCommands commands) {
    controllerState().commands = std::move(commands);
}

// Asks the system for the brightness once, without waiting for the answer; the worker is started
// at the same time so that the first change finds it running.
void MouseController::initBrightness() {
    startBrightnessWorker();
    auto& s = controllerState();
    auto* query = new QProcess(QCoreApplication::instance());
    endWithApplication(query);
    query->setStandardErrorFile(QProcess::nullDevice());
    track(query);
    const quint64 generation = s.generation;
    QObject::connect(query, &QProcess::finished, query,
                     [query, generation](int exitCode, QProcess::ExitStatus status) {
                         query->deleteLater();
                         auto& s = controllerState();
                         if (generation != s.generation) return;
                         if (status != QProcess::NormalExit || exitCode != 0) return;
                         bool ok = false;
                         const int level =
                             QString::fromUtf8(query->readAllStandardOutput()).trimmed().toInt(&ok);
                         if (ok) s.currentBrightness = std::clamp(level, 0, 100);
                     });
    QObject::connect(query, &QProcess::errorOccurred, query, [query](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) query->deleteLater();
    });
    query->start(s.commands.program, s.commands.queryArguments);
    query->closeWriteChannel();
}

// Records the level at once (step commands build on it) and applies only the last of a burst.
void MouseController::setBrightness(int level) {
    auto& s = controllerState();
    level = std::clamp(level, 0, 100);
    s.currentBrightness = level;
    s.debouncedLevel = level;
    detail::ensureTimer(
        s.brightnessDebounce, kBrightnessDebounceMs,
        +[] { applyBrightness(controllerState().debouncedLevel); })
        ->start();
}

void MouseController::brightnessUp() {
    setBrightness(controllerState().currentBrightness + kBrightnessStep);
}

void MouseController::brightnessDown() {
    setBrightness(controllerState().currentBrightness - kBrightnessStep);
}

void MouseController::startBrightnessWorker() {
    auto& s = controllerState();
    if (s.brightnessWorker || s.workerStarting) return;
    QProcess* worker = newQuietProcess();
    track(worker);
    s.workerStarting = worker;
    QObject::connect(worker, &QProcess::started, worker, [worker] {
        auto& s = controllerState();
        if (s.workerStarting != worker) return;
        s.workerStarting = nullptr;
        s.brightnessWorker = worker;
    });
    const auto forget = [worker] {
        auto& s = controllerState();
        if (s.brightnessWorker == worker) s.brightnessWorker = nullptr;
        if (s.workerStarting == worker) s.workerStarting = nullptr;
        worker->deleteLater();
    };
    QObject::connect(worker, &QProcess::finished, worker, forget);
    // A failed write shows up here later and is ignored; an exit arrives through finished.
    QObject::connect(worker, &QProcess::errorOccurred, worker,
                     [forget](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) forget();
                     });
    worker->start(s.commands.program, s.commands.workerArguments);
}

// The steady path is one line to the running worker; without one, a one-shot process does the
// change, and what arrives while it runs collapses into a single pending level.
void MouseController::applyBrightness(int level) {
    auto& s = controllerState();
    if (s.brightnessWorker) {
        const QByteArray line = (s.commands.setCommand(level) + QLatin1Char('\n')).toUtf8();
        if (s.brightnessWorker->write(line) == line.size()) return;
        s.brightnessWorker = nullptr;
    }
    startBrightnessWorker();
    if (s.brightnessBusy) {
        s.pendingBrightness = level;
        return;
    }
    s.brightnessBusy = true;
    s.pendingBrightness.reset();
    QProcess* once = newQuietProcess();
    track(once);
    const quint64 generation = s.generation;
    QObject::connect(once, &QProcess::finished, once, [once, level, generation] {
        once->deleteLater();
        auto& s = controllerState();
        if (generation != s.generation) return;
        s.brightnessBusy = false;
        if (s.pendingBrightness && *s.pendingBrightness != level) {
            const int next = *s.pendingBrightness;
            s.pendingBrightness.reset();
            applyBrightness(next);
        }
    });
    QObject::connect(once, &QProcess::errorOccurred, once,
                     [once, generation](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         once->deleteLater();
                         if (generation == controllerState().generation)
                             controllerState().brightnessBusy = false;
                     });
    once->start(s.commands.program, s.commands.setArguments(level));
    once->closeWriteChannel();
}

}  // namespace beamlet
