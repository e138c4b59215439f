// windows-test-sources: tests/windows/support/desk.cpp
//
// A second process on the desktop: a window whose child of the class named by the first argument
// has the keyboard focus (L"Edit" is the system's edit control). Arguments: class, ready event,
// quit event. Sets the ready event once it has the foreground and the focus, ends at the quit one.

#include "desk.h"

#include <shellapi.h>

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count != 4) return 2;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[2]);
    const HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, arguments[3]);
    if (!ready || !quit) return 2;

    wintest::TestWindow window(L"BeamletDeskPeer", {640, 80, 1040, 380});
    const HWND child = window.addChild(arguments[1], {20, 20, 380, 60});
    if (!window.focus(child)) return 3;
    SetEvent(ready);

    while (MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        wintest::pumpUntil([] { return true; });
    LocalFree(arguments);
    return 0;
}
