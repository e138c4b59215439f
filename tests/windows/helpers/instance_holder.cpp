// windows-test-sources: host/window/window_instance_guard_win.cpp tests/windows/support/desk.cpp
//
// A copy of the windowed program as the single-instance guard meets it. Both roles run from this
// one executable, since the guard recognises the running copy by its executable's name.
//   first WINDOW READY QUIT  claims the guard, shows a top-level window titled "Beamlet" as WINDOW
//                            says (normal, minimized or none), sets READY, ends at QUIT
//   second                   exits 0 when it handed over to a running copy, 1 when it got the
//                            guard itself

#include "desk.h"
#include "window/window_instance_guard.h"

#include <shellapi.h>

#include <cwchar>

namespace {

HWND showWindow(const wchar_t* how) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"BeamletInstanceHolder";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"Beamlet", WS_OVERLAPPEDWINDOW, 100, 100,
                        400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, std::wcscmp(how, L"minimized") == 0 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    wintest::pumpUntil([] { return true; });
    return window;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) return 2;
    beamlet::WindowInstanceGuard guard;
    if (std::wcscmp(arguments[1], L"second") == 0) return guard.claim() ? 1 : 0;

    if (count != 5 || !guard.claim()) return 2;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[3]);
    const HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, arguments[4]);
    if (!ready || !quit) return 2;
    if (std::wcscmp(arguments[2], L"none") != 0) showWindow(arguments[2]);
    SetEvent(ready);
    // Pumped: the restore and the activation another copy asks for arrive as messages.
    while (MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        wintest::pumpUntil([] { return true; });
    LocalFree(arguments);
    return 0;
}
