/*
 * Picks the input backend at build time, user32 on Windows and X11 elsewhere; on the X11 side a
 * failed start falls back at run time to a backend that only records, so callers there get an
 * object instead of null.
 */
#include "remote/platform_input.h"

#include "remote/desktop_text_input_probe.h"
#include "remote/recording_input_backend.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "remote/input_backend_win.h"
#else
#include "remote/input_backend_x11.h"
#endif

namespace beamlet {

namespace {

[[maybe_unused]] std::shared_ptr<InputBackend> unavailable(const char* why) {
    qWarning("Remote input is unavailable: %s", why);
    return std::make_shared<RecordingInputBackend>();
}

}  // namespace

std::shared_ptr<InputBackend> createPlatformInputBackend() {
#ifdef Q_OS_WIN
    return createUser32InputBackend();
#else
    // A DISPLAY that is set but empty counts as not set, and X is not tried.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return unavailable("DISPLAY is not set");
    if (auto x11 = createX11InputBackend()) return x11;
    return unavailable("cannot open the X display with the XTest extension");
#endif
}

std::shared_ptr<TextInputProbe> createPlatformTextInputProbe() {
    return std::make_shared<DesktopTextInputProbe>();
}

}  // namespace beamlet
