/*
 * Gives tests real windows and a record of the input that reached them. The window classes
 * registered here share one procedure, which files selected messages by window in a journal common
 * to the process; TestWindow reads back the entries of its own window and the children below it.
 * Posted messages are recorded only once they are dispatched, so the helpers wait through
 * pumpUntil, which alternates between pumping and testing a condition.
 */
#include "desk.h"

#include <algorithm>
#include <map>
#include <set>

namespace wintest {

namespace {

std::map<HWND, std::vector<Received>>& journal() {
    static std::map<HWND, std::vector<Received>> all;
    return all;
}

bool recorded(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
        case WM_SYSCOMMAND:
        case WM_CLOSE:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (recorded(message)) journal()[window].push_back({message, wParam, lParam});
    // This is the last message a window gets, and its handle may be used again later, so its
    // entries go now. Read what a window received before destroying it.
    if (message == WM_NCDESTROY) journal().erase(window);
    // Neither closes nor powers anything down: the tests only look at what arrived.
    if (message == WM_CLOSE) return 0;
    // The system uses the low four bits of wParam itself, so they are masked off: 0xF172 & 0xFFF0
    // gives 0xF170, which is SC_MONITORPOWER.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass(const std::wstring& name) {
    static std::set<std::wstring> registered;
    // A repeated name is already in the set, so several windows can share a class without
    // registering it twice.
    if (!registered.insert(name).second) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name.c_str();
    RegisterClassW(&windowClass);
}

// Empties the queue for the thread's windows, not just one message.
void pumpOnce() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

// Pumps before it tests, so a condition that is true from the start still gets the waiting
// messages dispatched. A limit of 0 allows one round.
bool pumpUntil(const std::function<bool()>& done, DWORD limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        pumpOnce();
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        // Wakes early for new input, and after 10 ms at the latest, because a condition may come
        // true without a message to this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The rectangle holds edges, while the system wants a size: {640, 80, 1040, 380} becomes 400 by
// 300 at (640, 80).
TestWindow::TestWindow(const std::wstring& className, RECT screen) {
    registerClass(className);
    m_window = CreateWindowExW(0, className.c_str(), className.c_str(),
                               WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, screen.left, screen.top,
                               screen.right - screen.left, screen.bottom - screen.top, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    pumpUntil([this] { return IsWindowVisible(m_window) != FALSE; });
}

TestWindow::~TestWindow() {
    DestroyWindow(m_window);
    // One round of pumping clears what the destruction left in the queue before the next window
    // appears.
    pumpUntil([] { return true; });
}

HWND TestWindow::addChild(const std::wstring& className, RECT client) {
    // "Edit" belongs to the system and keeps its own procedure, so messages it receives are not
    // journaled.
    if (className != L"Edit") registerClass(className);
    return CreateWindowExW(0, className.c_str(), L"", WS_CHILD | WS_VISIBLE, client.left,
                           client.top, client.right - client.left, client.bottom - client.top,
                           m_window, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A null target means the window itself. The system may delay or refuse the change of foreground,
// so the result is checked, and false means the limit ran out.
bool TestWindow::focus(HWND target) {
    if (!target) target = m_window;
    SetForegroundWindow(m_window);
    SetFocus(target);
    return pumpUntil([&] { return GetForegroundWindow() == m_window && GetFocus() == target; });
}

// Entries come grouped by window in the order of the map's keys; only within one window do they
// follow arrival. GetAncestor ties a child's entries to this window.
std::vector<Received> TestWindow::received(UINT message) const {
    std::vector<Received> found;
    for (const auto& [window, list] : journal()) {
        if (window != m_window && GetAncestor(window, GA_ROOT) != m_window) continue;
        for (const Received& r : list)
            if (r.message == message) found.push_back(r);
    }
    return found;
}

std::vector<UINT> TestWindow::receivedKinds() const {
    std::vector<UINT> kinds;
    for (const auto& [window, list] : journal()) {
        if (window != m_window && GetAncestor(window, GA_ROOT) != m_window) continue;
        for (const Received& r : list) kinds.push_back(r.message);
    }
    return kinds;
}

// Empties the journal for the whole process, including the entries of other TestWindows.
void TestWindow::clearReceived() {
    journal().clear();
}

POINT middleOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The condition does the moving: a round that finds the pointer elsewhere sets it and returns
// false, and a later round confirms the position.
bool movePointer(POINT at) {
    // Sent again until it arrives: a desktop still starting up may drop the first.
    return pumpUntil([&] {
        POINT now{};
        if (GetCursorPos(&now) && now.x == at.x && now.y == at.y) return true;
        SetCursorPos(at.x, at.y);
        return false;
    });
}

// Null stands for a hidden pointer as well as for a failed query.
HCURSOR pointerShape() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING)) return nullptr;
    return info.hCursor;
}

bool movePointerShowing(POINT at, HCURSOR shape) {
    // From one pixel aside, so that the system sees a motion even when the pointer was there.
    movePointer({at.x + 1, at.y});
    // The shape is set while messages are dispatched, so it may lag behind the position and is
    // waited for separately.
    return movePointer(at) && pumpUntil([&] { return pointerShape() == shape; });
}

std::wstring textOf(HWND window) {
    // Makes room for the terminator GetWindowTextW writes, then shrinks to the count it returns,
    // which excludes it. An empty title goes from 1 to 0.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// The process id separates programs running at once and the serial separates calls: "ready" on the
// first call in process 1234 gives "beamlet-test-ready-1234-1".
std::wstring uniqueName(const wchar_t* what) {
    static int serial = 0;
    return std::wstring(L"beamlet-test-") + what + L'-' + std::to_wstring(GetCurrentProcessId()) +
           L'-' + std::to_wstring(++serial);
}

}  // namespace wintest
