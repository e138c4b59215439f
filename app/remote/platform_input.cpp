#include "remote/platform_input.h"

#include "remote/recording_input_backend.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include "remote/input_backend_x11.h"
#endif

namespace beamlet {

namespace {

class NoTextInputProbe : public TextInputProbe {
public:
    bool isTextInputActive() override { return false; }
    QCoro::Task<bool> askHost() override { co_return false; }
};

std::shared_ptr<InputBackend> unavailable(const char* why) {
    qWarning("Remote input is unavailable: %s", why);
    return std::make_shared<RecordingInputBackend>();
}

}  // namespace

std::shared_ptr<InputBackend> createPlatformInputBackend() {
#ifdef Q_OS_WIN
    return unavailable("no Windows input backend in this build");
#else
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return unavailable("DISPLAY is not set");
    if (auto x11 = createX11InputBackend()) return x11;
    return unavailable("cannot open the X display with the XTest extension");
#endif
}

std::shared_ptr<TextInputProbe> createPlatformTextInputProbe() {
    return std::make_shared<NoTextInputProbe>();
}

}  // namespace beamlet
