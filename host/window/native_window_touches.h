#pragma once

#include <memory>

class QQuickWindow;

namespace beamlet {

// What the platform adds to the window beyond Qt: on Windows the executable's icon, a title bar
// that follows the system's light or dark setting, and fonts read again when the installed fonts
// change. Lives as long as the window.
class NativeWindowTouches {
public:
    virtual ~NativeWindowTouches() = default;
    static std::unique_ptr<NativeWindowTouches> attach(QQuickWindow* window);
};

}  // namespace beamlet
