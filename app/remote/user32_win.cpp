// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "remote/user32_win.h"

namespace beamlet::user32 {

HMODULE module() noexcept {
    static std::atomic<HMODULE> handle{nullptr};
    HMODULE h = handle.load(std::memory_order_acquire);
    if (h) return h;
    // A race opens it twice; the extra reference is harmless, the library is never freed.
    h = LoadLibraryW(L"user32.dll");
    if (h) handle.store(h, std::memory_order_release);
    return h;
}

FARPROC lookup(const char* name) noexcept {
    HMODULE h = module();
    return h ? GetProcAddress(h, name) : nullptr;
}

constinit Function<decltype(&::keybd_event)> keybdEvent{"keybd_event"};
constinit Function<decltype(&::mouse_event)> mouseEvent{"mouse_event"};
constinit Function<decltype(&::SetCursorPos)> setCursorPos{"SetCursorPos"};
constinit Function<decltype(&::GetCursorPos)> getCursorPos{"GetCursorPos"};
constinit Function<decltype(&::PostMessageW)> postMessageW{"PostMessageW"};
constinit Function<decltype(&::VkKeyScanW)> vkKeyScanW{"VkKeyScanW"};

constinit Function<decltype(&::GetCursorInfo)> getCursorInfo{"GetCursorInfo"};
constinit Function<decltype(&::LoadCursorW)> loadCursorW{"LoadCursorW"};
constinit Function<decltype(&::GetForegroundWindow)> getForegroundWindow{"GetForegroundWindow"};
constinit Function<decltype(&::GetWindowThreadProcessId)> getWindowThreadProcessId{
    "GetWindowThreadProcessId"};
constinit Function<decltype(&::GetGUIThreadInfo)> getGUIThreadInfo{"GetGUIThreadInfo"};
constinit Function<decltype(&::GetClassNameW)> getClassNameW{"GetClassNameW"};

}  // namespace beamlet::user32
