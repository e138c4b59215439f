#include "support/remote_fakes.h"

#include "remote/mouse_controller.h"

#include <stdexcept>

namespace beamlet::test {

bool FakeTextInputProbe::isTextInputActive() {
    ++immediateCalls;
    if (throws) throw std::runtime_error("probe failed");
    return immediate;
}

QCoro::Task<bool> FakeTextInputProbe::askHost() {
    ++hostCalls;
    if (throws) throw std::runtime_error("channel failed");
    co_return host;
}

namespace {
QString nothing(int) {
    return {};
}
}  // namespace

RemoteFixture::RemoteFixture()
    : input(std::make_shared<RecordingInputBackend>()),
      probe(std::make_shared<FakeTextInputProbe>()) {
    input->setCursor({100, 100});
    MouseController::setBackend(input);
    MouseController::setTextInputProbe(probe);
    MouseController::resetState();
    BrightnessCommands none;
    none.program = QStringLiteral("true");
    none.setCommand = nothing;
    MouseController::setBrightnessCommands(none);
}

}  // namespace beamlet::test
