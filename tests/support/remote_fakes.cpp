/*
 * Supplies set answers and harmless parts for remote-control tests, and builds the key-event lines
 * to compare with the recorded ones. The fixture's `input` and `probe` are the same objects that
 * `parts` holds, so a test can change or inspect them after making a controller.
 */
#include "support/remote_fakes.h"

#include "remote/mouse_controller.h"

#include <stdexcept>

namespace beamlet::test {

bool FakeTextInputProbe::isTextInputActive() {
    ++immediateCalls;
    if (throws) throw std::runtime_error("probe failed");
    return immediate;
}

// Being a coroutine, it keeps its exception in the task until the caller awaits it, while
// isTextInputActive() throws at the call.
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
    parts.input = input;
    parts.probe = probe;
    BrightnessCommands none;
    none.program = QStringLiteral("true");
    none.setCommand = nothing;
    parts.brightness = none;
}

std::unique_ptr<MouseController> RemoteFixture::makeController() const {
    return std::make_unique<MouseController>(parts);
}

QStringList keys(std::initializer_list<std::pair<int, int>> events) {
    QStringList out;
    for (const auto& [key, flags] : events) out << QStringLiteral("key %1 %2").arg(key).arg(flags);
    return out;
}

QStringList tap(int key) {
    return keys({{key, 0}, {key, 2}});
}

QStringList media(int key) {
    // Flag 1 marks an extended key and 2 a release, so 3 is an extended release.
    return keys({{key, 1}, {key, 3}});
}

QStringList chord(int modifier, int key) {
    return keys({{modifier, 0}, {key, 0}, {key, 2}, {modifier, 2}});
}

}  // namespace beamlet::test
