#pragma once

#include "remote/brightness_commands.h"
#include "remote/input_backend.h"
#include "remote/text_input_probe.h"

#include <chrono>
#include <memory>
#include <optional>

namespace beamlet {

// The waits of remote control. The defaults are the program's; tests shorten the ones they
// would otherwise sit through.
struct RemoteTimings {
    // Ctrl of a zoom gesture goes up this long after the gesture's last step.
    std::chrono::milliseconds zoomRelease{350};
    // Alt or Ctrl of a window or tab switch goes up (committing it) this long after its last step.
    std::chrono::milliseconds switchRelease{1200};
    // Brightness changes closer together than this collapse into the last one.
    std::chrono::milliseconds brightnessDebounce{15};
    // After a tap, the datagram channel looks for a text field again this much later.
    std::chrono::milliseconds secondLook{65};
    // A "click" on "/mouse" is answered this much later, with the text-field check.
    std::chrono::milliseconds clickReport{65};
};

// What remote control acts through. Anything left empty is the platform's own: the input
// backend and the text-field probe are then created on first use.
struct RemoteParts {
    std::shared_ptr<InputBackend> input;
    std::shared_ptr<TextInputProbe> probe;
    std::optional<BrightnessCommands> brightness;
    RemoteTimings timings;
};

}  // namespace beamlet
