#pragma once

#include "remote/exported_probe.h"
#include "remote/text_input_probe.h"

#include <functional>
#include <string>

namespace beamlet {

// The name under which the host program exports its full text-field probe.
inline constexpr char kNativeTextInputExport[] = "IsTextInputActiveNative";

// The library's own, simpler check for when the host's probe cannot be found: the I-beam
// pointer and the class of the focused window.
bool ownTextInputCheck();

// The program's text-field probe. The immediate answer comes from the host program's exported
// probe, found on first use and kept; while it cannot be found, every call looks again and then
// answers the fallback check. The host's answer is asked over the mouse-helper channel.
class DesktopTextInputProbe : public TextInputProbe {
public:
    explicit DesktopTextInputProbe(std::string exportName = kNativeTextInputExport,
                                   std::function<bool()> fallback = ownTextInputCheck);

    bool isTextInputActive() override;
    QCoro::Task<bool> askHost() override;

private:
    std::string m_exportName;
    std::function<bool()> m_fallback;
    ExportedProbe m_probe = nullptr;
};

}  // namespace beamlet
