/*
 * Starts a helper program with two named events on its command line and pumps messages until it
 * signals the first or exits. The destructor sets the second, waits for the process to leave and
 * terminates it if it stays.
 */
#include "helper_process.h"

#include "desk.h"

namespace wintest {

std::wstring programFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder.erase(folder.find_last_of(L"\\/"));
    return folder;
}

HelperProcess::HelperProcess(const std::wstring& name, const std::wstring& arguments) {
    const std::wstring ready = uniqueName(L"ready"), quit = uniqueName(L"quit");
    // Manual reset: the event stays set after the pumped wait has seen it, so the check that
    // follows still finds it.
    m_readyEvent = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
    m_quitEvent = CreateEventW(nullptr, TRUE, FALSE, quit.c_str());
    const std::wstring program = programFolder() + L'\\' + name + L".exe";
    std::wstring commandLine = L'"' + program + L"\" " + arguments + L' ' + ready + L' ' + quit;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &m_process))
        return;
    // Ready, or gone before it got there; pumped, since this thread's windows must answer.
    const HANDLE either[] = {m_readyEvent, m_process.hProcess};
    pumpUntil([&] { return WaitForMultipleObjects(2, either, FALSE, 0) != WAIT_TIMEOUT; }, 60000);
    // The wait also ends on an early exit or at the limit, so only the event itself counts as
    // ready.
    m_ready = WaitForSingleObject(m_readyEvent, 0) == WAIT_OBJECT_0;
}

HelperProcess::~HelperProcess() {
    if (m_process.hProcess) {
        SetEvent(m_quitEvent);
        if (!pumpUntil([&] { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; },
                       20000))
            TerminateProcess(m_process.hProcess, 1);
        // TerminateProcess only starts the ending; this waits until the process is gone.
        WaitForSingleObject(m_process.hProcess, 20000);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    CloseHandle(m_readyEvent);
    CloseHandle(m_quitEvent);
}

}  // namespace wintest
