/*
 * Answers whether text input is active by calling the host's exported probe or, while none is
 * found, a fallback whose default is picked per platform at compile time.
 */
#include "remote/desktop_text_input_probe.h"

#include "remote/mouse_helper_channel.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "remote/win32_text_input_check.h"
#else
#include "remote/x11_text_input.h"
#endif

namespace beamlet {

bool ownTextInputCheck() {
#ifdef Q_OS_WIN
    return checkWin32TextInputActive();
#else
    return x11::textInputActive(x11::TextInputTests::CursorAndFocus);
#endif
}

DesktopTextInputProbe::DesktopTextInputProbe(std::string exportName, std::function<bool()> fallback)
    : m_exportName(std::move(exportName)), m_fallback(std::move(fallback)) {}

bool DesktopTextInputProbe::isTextInputActive() {
    if (!m_probe) m_probe = findExportedProbe(m_exportName.c_str());
    if (m_probe) return m_probe();
    // Without a fallback the answer is false, since calling an empty std::function would throw.
    return m_fallback && m_fallback();
}

QCoro::Task<bool> DesktopTextInputProbe::askHost() {
    return askHostTextInputActive();
}

}  // namespace beamlet
