#pragma once

// Kept free of Qt: compile-checked with mingw-w64.
//
// The library does not link user32: it opens user32.dll by name on first use and resolves each
// function the first time it is called. A failed open or lookup caches nothing, so the next use
// tries again. Safe on any thread.

#include <windows.h>

#include <atomic>

namespace beamlet::user32 {

// user32.dll, opened on first use and kept for the rest of the process; null when it cannot be
// opened.
HMODULE module() noexcept;

// The named export of user32.dll, or null when the library or the export is missing.
FARPROC lookup(const char* name) noexcept;

// One user32 function, typed like its import declaration and cached after the first successful
// lookup.
template <typename Fn>
class Function {
public:
    explicit constexpr Function(const char* name) noexcept : m_name(name) {}
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    const char* name() const noexcept { return m_name; }

    // The function, or null while it cannot be resolved.
    Fn get() noexcept {
        Fn fn = m_fn.load(std::memory_order_acquire);
        if (fn) return fn;
        // Through void(*)(): the one function-pointer type a cast to any other is allowed from
        // without a -Wcast-function-type warning.
        fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(lookup(m_name)));
        // Two threads may both look it up; they store the same address.
        if (fn) m_fn.store(fn, std::memory_order_release);
        return fn;
    }

private:
    const char* m_name;
    std::atomic<Fn> m_fn{nullptr};
};

// Input injection.
extern constinit Function<decltype(&::keybd_event)> keybdEvent;
extern constinit Function<decltype(&::mouse_event)> mouseEvent;
extern constinit Function<decltype(&::SetCursorPos)> setCursorPos;
extern constinit Function<decltype(&::GetCursorPos)> getCursorPos;
extern constinit Function<decltype(&::PostMessageW)> postMessageW;
extern constinit Function<decltype(&::VkKeyScanW)> vkKeyScanW;

// Text-field detection.
extern constinit Function<decltype(&::GetCursorInfo)> getCursorInfo;
extern constinit Function<decltype(&::LoadCursorW)> loadCursorW;
extern constinit Function<decltype(&::GetForegroundWindow)> getForegroundWindow;
extern constinit Function<decltype(&::GetWindowThreadProcessId)> getWindowThreadProcessId;
extern constinit Function<decltype(&::GetGUIThreadInfo)> getGUIThreadInfo;
extern constinit Function<decltype(&::GetClassNameW)> getClassNameW;

}  // namespace beamlet::user32
