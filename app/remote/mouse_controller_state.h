#pragma once

// The controller's process-wide state, shared by its source files only.

#include "remote/brightness_commands.h"
#include "remote/input_backend.h"
#include "remote/text_input_probe.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <optional>

namespace beamlet::detail {

struct ControllerState {
    std::shared_ptr<InputBackend> backend;
    std::shared_ptr<TextInputProbe> probe;

    bool isScreenOff = false;
    double moveRemainderX = 0;
    double moveRemainderY = 0;
    double scrollRemainder = 0;
    double hScrollRemainder = 0;
    double zoomRemainder = 0;
    bool zoomCtrlHeld = false;
    QTimer* zoomReleaseTimer = nullptr;
    bool altHeld = false;
    QTimer* altReleaseTimer = nullptr;
    bool ctrlHeld = false;
    QTimer* ctrlReleaseTimer = nullptr;

    int currentVolume = 0;
    int currentBrightness = 0;
    QTimer* brightnessDebounce = nullptr;
    int debouncedLevel = 0;
    QPointer<QProcess> brightnessWorker;
    // A worker asked to start that has not started yet: no second one is started meanwhile.
    QPointer<QProcess> workerStarting;
    bool brightnessBusy = false;
    std::optional<int> pendingBrightness;
    BrightnessCommands commands;
    // Bumped by a reset, so that completions of processes from before it change nothing.
    quint64 generation = 0;
};

// Never destroyed: timers and processes outlive every static destructor that could touch them.
ControllerState& controllerState();

// A single-shot timer calling `fire`, created on first use on the calling (main) thread.
QTimer* ensureTimer(QTimer*& slot, int intervalMs, void (*fire)());

// Stops the brightness processes and forgets them (reset only).
void resetBrightness(ControllerState& s);

}  // namespace beamlet::detail
