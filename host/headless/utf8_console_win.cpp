/*
 * Saves the attached console's code pages and output mode, then switches them to UTF-8 and escape
 * processing; the destructor puts back only what was saved.
 */
#include "headless/utf8_console.h"

#include <windows.h>

namespace beamlet {

Utf8Console::Utf8Console() {
    // Zero: no console is attached.
    m_inputCodePage = GetConsoleCP();
    m_outputCodePage = GetConsoleOutputCP();
    if (m_inputCodePage) SetConsoleCP(CP_UTF8);
    if (m_outputCodePage) SetConsoleOutputCP(CP_UTF8);

    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Fails when output is a pipe or a file; m_outputModeSet then stays false and the destructor
    // leaves the mode alone.
    if (GetConsoleMode(output, &mode) &&
        SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        m_outputMode = mode;
        m_outputModeSet = true;
    }
}

Utf8Console::~Utf8Console() {
    if (m_inputCodePage) SetConsoleCP(m_inputCodePage);
    if (m_outputCodePage) SetConsoleOutputCP(m_outputCodePage);
    if (m_outputModeSet) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), m_outputMode);
}

}  // namespace beamlet
