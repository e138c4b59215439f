#include "window/display_probe.h"

namespace beamlet {

// Every interactive Windows session has a desktop.
bool displayAvailable() {
    return true;
}

}  // namespace beamlet
