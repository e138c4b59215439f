// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "program_console.h"

#include <windows.h>

#include <io.h>
#include <cstdio>
#include <iostream>

namespace beamlet {

namespace {

// A standard handle is usable when the parent handed over a file, a pipe or a console.
bool isUsable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Reopens a C stream on the console unless it already goes somewhere; when the console cannot
// be opened, the stream shares descriptor `fallback`.
void reopenOnConsole(FILE* stream, DWORD which, const char* device, const char* mode,
                     int fallback) {
    if (isUsable(which) && _fileno(stream) >= 0) return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, device, mode, stream) != 0 && fallback >= 0)
        _dup2(fallback, _fileno(stream));
}

}  // namespace

void prepareConsole(ConsoleUse use) {
    // A GUI program gets no console of its own: take the one it was started from.
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    const bool alreadyHasOne = !attached && GetLastError() == ERROR_ACCESS_DENIED;
    if (!attached && !alreadyHasOne) {
        // Started from the desktop: a console only to show a debugger the diagnostics. Without
        // one, only what a parent redirected is kept.
        if (use == ConsoleUse::Commands || !IsDebuggerPresent() || !AllocConsole()) return;
    }
    reopenOnConsole(stdout, STD_OUTPUT_HANDLE, "CONOUT$", "w", -1);
    reopenOnConsole(stderr, STD_ERROR_HANDLE, "CONOUT$", "w", _fileno(stdout));
    if (use == ConsoleUse::Commands) reopenOnConsole(stdin, STD_INPUT_HANDLE, "CONIN$", "r", -1);
    // C++ streams follow the C streams again.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::cin.clear();
}

}  // namespace beamlet
