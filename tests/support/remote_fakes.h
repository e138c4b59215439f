#pragma once

#include "remote/mouse_controller.h"
#include "remote/recording_input_backend.h"
#include "remote/remote_parts.h"
#include "remote/text_input_probe.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>

namespace beamlet::test {

// A text-field probe with set answers.
class FakeTextInputProbe : public TextInputProbe {
public:
    bool immediate = false;
    bool host = false;
    bool throws = false;
    int immediateCalls = 0;
    int hostCalls = 0;

    bool isTextInputActive() override;
    QCoro::Task<bool> askHost() override;
};

// The parts of a remote control under test: a fresh recording backend (pointer at 100,100) and
// probe, brightness commands that do nothing, the program's timings. Tests may change the parts
// before making a controller or a RemoteControl from them.
struct RemoteFixture {
    std::shared_ptr<RecordingInputBackend> input;
    std::shared_ptr<FakeTextInputProbe> probe;
    RemoteParts parts;

    RemoteFixture();
    std::unique_ptr<MouseController> makeController() const;
};

// The recording backend's lines for key events: (virtual key, key flags) pairs, a tap (down and
// up), a media key (extended down and up) and a chord (modifier held around a tap).
QStringList keys(std::initializer_list<std::pair<int, int>> events);
QStringList tap(int key);
QStringList media(int key);
QStringList chord(int modifier, int key);

}  // namespace beamlet::test
