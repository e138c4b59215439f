// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "window/window_instance_guard.h"

#include <windows.h>

#include <cwchar>

namespace beamlet {

namespace {

constexpr wchar_t kMutexName[] = L"Tessaro_SingleInstance_App_Mutex";
constexpr wchar_t kWindowTitle[] = L"Beamlet";

// Whether the window belongs to a process started from an executable of this name: a folder
// window or a document titled "Beamlet" is not the program's.
bool ownedByProgram(HWND window, const wchar_t* executableName) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle) return false;
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    const bool read = QueryFullProcessImageNameW(handle, 0, path, &length) != 0;
    CloseHandle(handle);
    if (!read) return false;
    const wchar_t* name = std::wcsrchr(path, L'\\');
    return _wcsicmp(name ? name + 1 : path, executableName) == 0;
}

struct Search {
    const wchar_t* executableName;
    HWND found = nullptr;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM context) {
    Search& search = *reinterpret_cast<Search*>(context);
    wchar_t title[16] = {};
    if (GetWindowTextW(window, title, 16) <= 0 || std::wcscmp(title, kWindowTitle) != 0)
        return TRUE;
    if (!ownedByProgram(window, search.executableName)) return TRUE;
    search.found = window;
    return FALSE;
}

// The running copy's top-level window, titled exactly "Beamlet"; null while it has none.
HWND findProgramWindow() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const wchar_t* name = std::wcsrchr(path, L'\\');
    Search search{name ? name + 1 : path};
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

struct WindowInstanceGuard::State {
    HANDLE mutex = nullptr;
};

WindowInstanceGuard::WindowInstanceGuard() : m_state(std::make_unique<State>()) {}

WindowInstanceGuard::~WindowInstanceGuard() {
    if (m_state->mutex) CloseHandle(m_state->mutex);
}

bool WindowInstanceGuard::claim() {
    // The name is the whole guard; the system drops it with the last handle, also after a crash.
    m_state->mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
    if (const HWND running = findProgramWindow()) {
        if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
    }
    CloseHandle(m_state->mutex);
    m_state->mutex = nullptr;
    return false;
}

// The running copy's window is found by its title; nothing to publish.
void WindowInstanceGuard::windowReady(std::function<void()>) {}

}  // namespace beamlet
