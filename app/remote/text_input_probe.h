#pragma once

#include <QCoro/QCoroTask>

namespace beamlet {

// Tells whether the keyboard focus on the desktop is in a text field.
class TextInputProbe {
public:
    virtual ~TextInputProbe() = default;
    // The immediate answer, computed on the calling thread. May throw; callers read that as no.
    virtual bool isTextInputActive() = 0;
    // The host program's answer through its message channel. May throw; callers read that as no.
    virtual QCoro::Task<bool> askHost() = 0;
};

}  // namespace beamlet
