/*
 * Swaps the process's console for a new one, then feeds key records to its input buffer and reads
 * characters back from its screen buffer.
 */
#include "own_console.h"

#include <vector>

namespace wintest {

OwnConsole::OwnConsole() {
    // A process can have only one console, so AllocConsole would fail while the old one is
    // attached.
    FreeConsole();
    if (!AllocConsole()) return;
    m_input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    m_output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

OwnConsole::~OwnConsole() {
    if (m_input != INVALID_HANDLE_VALUE) CloseHandle(m_input);
    if (m_output != INVALID_HANDLE_VALUE) CloseHandle(m_output);
    FreeConsole();
}

bool OwnConsole::type(const std::wstring& text) {
    std::vector<INPUT_RECORD> records;
    for (const wchar_t unit : text) {
        // Each UTF-16 unit becomes a press and a release, so "a\r" gives four records.
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = unit == L'\r' ? VK_RETURN : 0;
            record.Event.KeyEvent.uChar.UnicodeChar = unit;
            records.push_back(record);
        }
    }
    DWORD written = 0;
    return WriteConsoleInputW(m_input, records.data(), DWORD(records.size()), &written) != FALSE;
}

std::wstring OwnConsole::screen(SHORT row, DWORD length) {
    std::wstring cells(length, L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(m_output, cells.data(), length, COORD{0, row}, &read);
    // Fewer cells may come back than were asked for; a failed call leaves the count at 0 and the
    // result empty.
    cells.resize(read);
    return cells;
}

}  // namespace wintest
