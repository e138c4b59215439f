#pragma once

// Kept free of Qt: built into the Windows test programs that run under Wine.

#include <windows.h>

#include <functional>

namespace beamlet {

// Turns the console's control events into a request to quit, while it lives (one at a time).
// Ctrl+C and Ctrl+Break only ask. Closing the console window, logging off and shutting down end
// the process as soon as the handler returns, so for those the handler also waits until the
// program reports its shutdown done, for at most `waitLimitMs`: Windows ends the process after
// about five seconds whatever the handler does.
class ConsoleQuit {
public:
    static constexpr DWORD kSystemWaitLimitMs = 5000;

    // `request` runs on a thread the system starts for each event; it should only hand the
    // request on.
    explicit ConsoleQuit(std::function<void()> request, DWORD waitLimitMs = kSystemWaitLimitMs);
    // Also reports the shutdown done.
    ~ConsoleQuit();
    ConsoleQuit(const ConsoleQuit&) = delete;
    ConsoleQuit& operator=(const ConsoleQuit&) = delete;

    // The program has shut down cleanly: a waiting handler returns and the process may end.
    void shutdownDone();

    // The handler as the system calls it: TRUE when the event was taken.
    static BOOL WINAPI handle(DWORD event);
};

}  // namespace beamlet
