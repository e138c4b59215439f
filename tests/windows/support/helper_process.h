#pragma once

// A helper program of this suite (tests/windows/helpers) running as a second process.

#include <windows.h>

#include <string>

namespace wintest {

// The folder of the running test program, where the helper programs are built too.
std::wstring programFolder();

// Starts build/windows/<name>.exe with the given arguments followed by the names of two events:
// the helper sets the first when it is ready and ends when the second is set. Waits for the
// ready one (Wine starts a process in seconds). Ended by its id when the object goes: asked
// first, then terminated.
class HelperProcess {
public:
    HelperProcess(const std::wstring& name, const std::wstring& arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Started and ready.
    bool ready() const { return m_ready; }
    DWORD id() const { return m_process.dwProcessId; }

private:
    PROCESS_INFORMATION m_process{};
    HANDLE m_readyEvent = nullptr;
    HANDLE m_quitEvent = nullptr;
    bool m_ready = false;
};

}  // namespace wintest
