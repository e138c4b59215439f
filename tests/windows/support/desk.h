#pragma once

// Windows, pointer and focus on the test program's desktop (Wine's, on a private Xvfb).

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Pumps this thread's messages until `done` answers true; false if it never did. The limit only
// keeps a broken case from hanging the run: nothing is measured.
bool pumpUntil(const std::function<bool()>& done, DWORD limitMs = 15000);

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window of a class of its own name, registered on first use (arrow cursor, no
// caret). It records the input and system messages it gets; it ignores a close request (the
// request is recorded) and goes when the object does.
class TestWindow {
public:
    TestWindow(const std::wstring& className, RECT screen);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return m_window; }
    // A child over `client`: the system's EDIT control for L"Edit", else a window of that class
    // that behaves like the top-level one.
    HWND addChild(const std::wstring& className, RECT client);
    // Foreground to this window and keyboard focus to `target` (the window itself when null),
    // pumped until the system reports both.
    bool focus(HWND target = nullptr);

    std::vector<Received> received(UINT message) const;
    std::vector<UINT> receivedKinds() const;
    void clearReceived();

private:
    HWND m_window = nullptr;
};

// The screen point at the middle of a window.
POINT middleOf(HWND window);
// The pointer to `at`, pumped until the system reports it there (a fixture's move, not the
// backend's).
bool movePointer(POINT at);
// The shape the pointer shows now, null when hidden.
HCURSOR pointerShape();
// The pointer to `at`, pumped until it shows `shape` (the window under it picks the shape).
bool movePointerShowing(POINT at, HCURSOR shape);

std::wstring textOf(HWND window);
// A name no other test program uses at the same time, for named kernel objects.
std::wstring uniqueName(const wchar_t* what);

}  // namespace wintest
