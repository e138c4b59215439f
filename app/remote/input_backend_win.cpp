// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "remote/input_backend_win.h"

#include <string>

#include "remote/user32_win.h"

namespace beamlet {

namespace {

// Display power is a system command broadcast to every top-level window.
const HWND kBroadcast = reinterpret_cast<HWND>(0xFFFF);
constexpr UINT kSysCommand = 0x0112;
constexpr WPARAM kMonitorPower = 0xF170;

template <typename Fn>
Fn require(user32::Function<Fn>& function) {
    if (Fn fn = function.get()) return fn;
    if (!user32::module()) throw InputUnavailable("user32.dll cannot be loaded");
    throw InputUnavailable(std::string("user32.dll has no ") + function.name());
}

// The legacy keybd_event and mouse_event, with no scan code and no extra information, so the
// events go to whatever window has the focus or lies under the pointer.
class User32InputBackend : public InputBackend {
public:
    void keybdEvent(std::uint8_t virtualKey, std::uint32_t flags) override {
        require(user32::keybdEvent)(virtualKey, 0, flags, 0);
    }

    void mouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t data) override {
        // Negative values travel as their two's complement in the unsigned parameters.
        require(user32::mouseEvent)(flags, static_cast<DWORD>(dx), 0, static_cast<DWORD>(data), 0);
    }

    bool setCursorPos(std::int32_t x, std::int32_t y) override {
        return require(user32::setCursorPos)(x, y) != 0;
    }

    bool getCursorPos(CursorPoint& point) override {
        const auto getCursorPos = require(user32::getCursorPos);
        POINT native{};
        if (!getCursorPos(&native)) return false;
        point = {native.x, native.y};
        return true;
    }

    std::int32_t postMonitorPower(std::intptr_t lParam) override {
        return require(user32::postMessageW)(kBroadcast, kSysCommand, kMonitorPower,
                                             static_cast<LPARAM>(lParam));
    }

    std::int16_t vkKeyScan(char16_t unit) override {
        return require(user32::vkKeyScanW)(static_cast<WCHAR>(unit));
    }
};

}  // namespace

std::shared_ptr<InputBackend> createUser32InputBackend() {
    return std::make_shared<User32InputBackend>();
}

}  // namespace beamlet
