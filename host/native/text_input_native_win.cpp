// Plain Win32 and COM on purpose: this file is also compiled by a cross compiler without Qt.
// The executable links user32 and ole32 directly.
#include "native/text_input_native.h"

#include "remote/text_class_fragments.h"

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <string_view>

namespace beamlet {

namespace {

// UI Automation, declared here because mingw-w64's <uiautomation.h> does not compile as C++ and
// lacks these interfaces. Each interface repeats its documented method order up to the last slot
// called here; slot numbers count IUnknown's QueryInterface, AddRef and Release as 0-2. Methods
// not called here take untyped pointers: only their position matters.

struct IUIAutomationElement;

// IUIAutomation {30CBE57D-D9D0-452A-AB13-7AC5AC4825EE}.
struct IUIAutomation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, BOOL*) = 0;             // 3
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, BOOL*) = 0;           // 4
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(void**) = 0;                           // 5
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, void**) = 0;                  // 6
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IUIAutomationElement**) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement**) = 0;        // 8
};

// IUIAutomationElement {D22108AA-8AC5-49A5-837B-37BBB3D7591E}.
struct IUIAutomationElement : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;                                      // 3
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void**) = 0;                            // 4
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int, void*, void**) = 0;                   // 5
    virtual HRESULT STDMETHODCALLTYPE FindAll(int, void*, void**) = 0;                     // 6
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, void*, void*, void**) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, void*, void*, void**) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void**) = 0;                // 9
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int, void*) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(int, BOOL, void*) = 0;     // 11
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int, void*) = 0;              // 12
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(int, BOOL, void*) = 0;      // 13
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int, REFIID, void**) = 0;        // 14
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(int, REFIID, void**) = 0;         // 15
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int, IUnknown**) = 0;              // 16
    virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(int, IUnknown**) = 0;               // 17
    virtual HRESULT STDMETHODCALLTYPE GetCachedParent(void**) = 0;                         // 18
    virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(void**) = 0;                       // 19
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int*) = 0;                      // 20
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int*) = 0;                    // 21
};

// IUIAutomationValuePattern {A94CD8B1-0844-4CD6-9D2D-640537AB39E9}.
struct IUIAutomationValuePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR) = 0;                // 3
    virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR*) = 0;       // 4
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL*) = 0;  // 5
};

constexpr CLSID kClsidCUIAutomation = {
    0xFF48DBA4, 0x60EF, 0x4201, {0xAA, 0x87, 0x54, 0x10, 0x3E, 0xEF, 0x59, 0x4E}};
constexpr IID kIidIUIAutomation = {
    0x30CBE57D, 0xD9D0, 0x452A, {0xAB, 0x13, 0x7A, 0xC5, 0xAC, 0x48, 0x25, 0xEE}};
constexpr IID kIidIUIAutomationValuePattern = {
    0xA94CD8B1, 0x0844, 0x4CD6, {0x9D, 0x2D, 0x64, 0x05, 0x37, 0xAB, 0x39, 0xE9}};

constexpr int kEditControlType = 50004;
constexpr int kDocumentControlType = 50030;
constexpr int kValuePatternId = 10002;
constexpr int kTextPatternId = 10014;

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
