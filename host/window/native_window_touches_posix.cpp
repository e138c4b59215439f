#include "window/native_window_touches.h"

namespace beamlet {

// The desktop's window manager draws the frame in its own theme.
std::unique_ptr<NativeWindowTouches> NativeWindowTouches::attach(QQuickWindow*) {
    return std::make_unique<NativeWindowTouches>();
}

}  // namespace beamlet
