// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "remote/win32_text_input_check.h"

#include "remote/text_class_fragments.h"
#include "remote/user32_win.h"

namespace beamlet {

namespace {

// The focused window's class names a text control; false when the name cannot be read.
bool isTextClass(HWND window) {
    const auto getClassNameW = user32::getClassNameW.get();
    if (!getClassNameW) return false;
    wchar_t name[128] = {};
    const int length = getClassNameW(window, name, 127);
    if (length < 1) return false;
    return classNameMatches(std::wstring_view(name, static_cast<std::size_t>(length)),
                            kFocusClassFragments);
}

}  // namespace

bool checkWin32TextInputActive() noexcept {
    // A function user32 lacks ends the check with no, wherever it is needed.
    const auto getCursorInfo = user32::getCursorInfo.get();
    const auto loadCursorW = user32::loadCursorW.get();
    if (!getCursorInfo || !loadCursorW) return false;
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    if (getCursorInfo(&cursor) && (cursor.flags & CURSOR_SHOWING)) {
        const HCURSOR ibeam = loadCursorW(nullptr, MAKEINTRESOURCEW(32513));  // IDC_IBEAM
        if (ibeam && ibeam == cursor.hCursor) return true;
    }

    const auto getForegroundWindow = user32::getForegroundWindow.get();
    if (!getForegroundWindow) return false;
    const HWND foreground = getForegroundWindow();
    if (!foreground) return false;
    const auto getWindowThreadProcessId = user32::getWindowThreadProcessId.get();
    const auto getGUIThreadInfo = user32::getGUIThreadInfo.get();
    if (!getWindowThreadProcessId || !getGUIThreadInfo) return false;
    const DWORD thread = getWindowThreadProcessId(foreground, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!getGUIThreadInfo(thread, &info)) return false;

    const RECT& caret = info.rcCaret;
    if (info.hwndCaret || (info.flags & GUI_CARETBLINKING) ||
        (caret.left < caret.right && caret.top < caret.bottom))
        return true;
    // Many text controls report no caret to other threads; their class still tells.
    return info.hwndFocus && isTextClass(info.hwndFocus);
}

}  // namespace beamlet
