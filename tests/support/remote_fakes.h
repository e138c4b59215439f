#pragma once

#include "remote/recording_input_backend.h"
#include "remote/text_input_probe.h"

#include <memory>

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

// The controller on a fresh recording backend and probe, its state back at the start, and
// brightness commands that do nothing.
struct RemoteFixture {
    std::shared_ptr<RecordingInputBackend> input;
    std::shared_ptr<FakeTextInputProbe> probe;

    RemoteFixture();
};

}  // namespace beamlet::test
