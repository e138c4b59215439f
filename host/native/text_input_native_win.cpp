// Plain Win32 and COM on purpose: this file is also compiled by a cross compiler without Qt.
// The executable links user32 and ole32 directly.
#include "native/text_input_native.h"

#include "native/ui_automation_win.h"
#include "remote/text_class_fragments.h"

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <string_view>

namespace beamlet {

namespace {

// Owns one interface reference and releases it when it goes out of scope.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (m_p) m_p->Release();
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T** out() { return &m_p; }
    void** outVoid() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

// The window's class names a text control; false when the name cannot be read.
template <std::size_t N>
bool classMatches(HWND window, const std::wstring_view (&fragments)[N]) {
    wchar_t name[128] = {};
    const int length = GetClassNameW(window, name, 127);
    if (length < 1) return false;
    return classNameMatches(std::wstring_view(name, static_cast<std::size_t>(length)), fragments);
}

bool pointerIsIBeam() {
    // System cursors are shared and never freed, so the handle can be kept.
    static std::atomic<HCURSOR> ibeam{LoadCursorW(nullptr, MAKEINTRESOURCEW(32513))};  // IDC_IBEAM
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor) return false;
    HCURSOR cached = ibeam.load();
    if (!cached) {
        cached = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513));
        ibeam.store(cached);
    }
    return cached == info.hCursor;
}

// The caret and focus window of the foreground thread; failing those, the class of the window
// under the pointer.
bool win32ShowsTextInput() {
    if (const HWND foreground = GetForegroundWindow()) {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info)) {
            const RECT& caret = info.rcCaret;
            if (info.hwndCaret || (info.flags & GUI_CARETBLINKING) ||
                (caret.left < caret.right && caret.top < caret.bottom))
                return true;
            if (info.hwndFocus && classMatches(info.hwndFocus, kFocusClassFragments)) return true;
        }
    }
    POINT pointer{};
    if (!GetCursorPos(&pointer)) return false;
    const HWND under = WindowFromPoint(pointer);
    return under && classMatches(under, kPointerClassFragments);
}

// The element offers a value pattern whose value is not read-only.
bool hasEditableValue(IUIAutomationElement* element) {
    Ref<IUnknown> pattern;
    if (FAILED(element->GetCurrentPattern(kValuePatternId, pattern.out())) || !pattern)
        return false;
    Ref<IUIAutomationValuePattern> value;
    if (FAILED(pattern->QueryInterface(kIidIUIAutomationValuePattern, value.outVoid())) || !value)
        return false;
    BOOL readOnly = TRUE;
    value->get_CurrentIsReadOnly(&readOnly);
    return !readOnly;
}

// An edit or document control, a value that can be changed, or text.
bool elementTakesText(IUIAutomationElement* element) {
    int controlType = 0;
    if (SUCCEEDED(element->get_CurrentControlType(&controlType)) &&
        (controlType == kEditControlType || controlType == kDocumentControlType))
        return true;
    if (hasEditableValue(element)) return true;
    Ref<IUnknown> text;
    return SUCCEEDED(element->GetCurrentPattern(kTextPatternId, text.out())) && text;
}

// Needs COM on the calling thread; without it the automation object cannot be created and the
// answer is no.
bool automationShowsTextInput() {
    // Declared first so that it is released after every element and pattern.
    Ref<IUIAutomation> automation;
    if (FAILED(CoCreateInstance(kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                kIidIUIAutomation, automation.outVoid())) ||
        !automation)
        return false;
    {
        Ref<IUIAutomationElement> focused;
        if (SUCCEEDED(automation->GetFocusedElement(focused.out())) && focused &&
            elementTakesText(focused.get()))
            return true;
    }
    POINT pointer{};
    if (!GetCursorPos(&pointer)) return false;
    Ref<IUIAutomationElement> under;
    if (FAILED(automation->ElementFromPoint(pointer, under.out())) || !under) return false;
    return elementTakesText(under.get());
}

}  // namespace

bool nativeTextInputActive() noexcept {
    return pointerIsIBeam() || win32ShowsTextInput() || automationShowsTextInput();
}

}  // namespace beamlet
