#pragma once

// A console of the test program's own. Wine starts programs on a hidden console that answers
// no console calls, so the test leaves it and makes a real one.

#include <windows.h>

#include <string>

namespace wintest {

class OwnConsole {
public:
    OwnConsole();
    ~OwnConsole();
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    bool ok() const { return m_input != INVALID_HANDLE_VALUE && m_output != INVALID_HANDLE_VALUE; }
    HANDLE input() const { return m_input; }
    HANDLE output() const { return m_output; }

    // Key presses that type `text` into the console's input (\r is Enter).
    bool type(const std::wstring& text);
    // What the screen shows from the start of `row`, `length` cells.
    std::wstring screen(SHORT row, DWORD length);

private:
    HANDLE m_input = INVALID_HANDLE_VALUE;
    HANDLE m_output = INVALID_HANDLE_VALUE;
};

}  // namespace wintest
