#include "console_quit_win.h"

#include <mutex>

namespace beamlet {

namespace {

std::mutex g_mutex;
ConsoleQuit* g_instance = nullptr;
std::function<void()> g_request;
DWORD g_waitLimitMs = 0;

// Set once the shutdown is done. Never closed: a handler may still wait on it while the
// process ends.
HANDLE doneEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

bool endsProcess(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace

ConsoleQuit::ConsoleQuit(std::function<void()> request, DWORD waitLimitMs) {
    {
        const std::lock_guard lock(g_mutex);
        g_instance = this;
        g_request = std::move(request);
        g_waitLimitMs = waitLimitMs;
    }
    ResetEvent(doneEvent());
    SetConsoleCtrlHandler(&ConsoleQuit::handle, TRUE);
}

ConsoleQuit::~ConsoleQuit() {
    {
        const std::lock_guard lock(g_mutex);
        g_instance = nullptr;
        g_request = nullptr;
    }
    // Before the removal: the system may hold its handler list locked while a handler waits.
    shutdownDone();
    SetConsoleCtrlHandler(&ConsoleQuit::handle, FALSE);
}

void ConsoleQuit::shutdownDone() {
    SetEvent(doneEvent());
}

BOOL WINAPI ConsoleQuit::handle(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !endsProcess(event)) return FALSE;
    DWORD waitLimitMs = 0;
    {
        // Under the lock, so that the request never runs while its owner is being destroyed.
        const std::lock_guard lock(g_mutex);
        if (!g_instance) return FALSE;
        if (g_request) g_request();
        waitLimitMs = g_waitLimitMs;
    }
    if (endsProcess(event)) WaitForSingleObject(doneEvent(), waitLimitMs);
    return TRUE;
}

}  // namespace beamlet
