#include "window/display_probe.h"

#include <QtGlobal>

// After Qt: Xlib's macros clash with Qt's names.
#include "remote/x11_api.h"

namespace beamlet {

bool displayAvailable() {
    // A Wayland session is taken at its word; Qt connects to it itself.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    // A DISPLAY left over from a closed session must not end the program: try it.
    const x11::Api* x = x11::api();
    if (!x) return false;
    Display* display = x->XOpenDisplay(nullptr);
    if (!display) return false;
    x->XCloseDisplay(display);
    return true;
}

}  // namespace beamlet
