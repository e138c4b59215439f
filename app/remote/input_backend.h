#pragma once

// Kept free of Qt: the Windows backend includes this and is compile-checked with mingw-w64.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace beamlet {

// Windows virtual-key codes; every backend speaks these, whatever the platform.
namespace vk {
constexpr std::uint8_t Back = 8;
constexpr std::uint8_t Tab = 9;
constexpr std::uint8_t Return = 13;
constexpr std::uint8_t Shift = 16;
constexpr std::uint8_t Control = 17;
constexpr std::uint8_t Menu = 18;  // Alt
constexpr std::uint8_t Escape = 27;
constexpr std::uint8_t Left = 37;
constexpr std::uint8_t Up = 38;
constexpr std::uint8_t Right = 39;
constexpr std::uint8_t Down = 40;
constexpr std::uint8_t LWin = 91;
constexpr std::uint8_t F4 = 115;
constexpr std::uint8_t F5 = 116;
constexpr std::uint8_t F11 = 122;
constexpr std::uint8_t LControl = 162;
constexpr std::uint8_t VolumeMute = 173;
constexpr std::uint8_t VolumeDown = 174;
constexpr std::uint8_t VolumeUp = 175;
constexpr std::uint8_t MediaNextTrack = 176;
constexpr std::uint8_t MediaPrevTrack = 177;
constexpr std::uint8_t MediaPlayPause = 179;
}  // namespace vk

// keybd_event flags.
namespace keyflag {
constexpr std::uint32_t Down = 0;
constexpr std::uint32_t Extended = 1;
constexpr std::uint32_t Up = 2;
constexpr std::uint32_t ExtendedUp = 3;
}  // namespace keyflag

// mouse_event flags.
namespace mouseflag {
constexpr std::uint32_t Move = 0x0001;
constexpr std::uint32_t LeftDown = 0x0002;
constexpr std::uint32_t LeftUp = 0x0004;
constexpr std::uint32_t RightDown = 0x0008;
constexpr std::uint32_t RightUp = 0x0010;
constexpr std::uint32_t Wheel = 0x0800;
constexpr std::uint32_t HWheel = 0x1000;
}  // namespace mouseflag

// One notch of a wheel in raw wheel units.
constexpr std::int32_t kWheelDelta = 120;

// Monitor power arguments of the display-power broadcast.
constexpr std::intptr_t kMonitorOff = 2;
constexpr std::intptr_t kMonitorOn = -1;

struct CursorPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A primitive that cannot reach the system (library or function missing). The operation that
// called it fails and nothing is sent.
class InputUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The input primitives remote control is built on, in the vocabulary of the Windows calls they
// mirror. A backend throws InputUnavailable when it cannot reach the system.
class InputBackend {
public:
    virtual ~InputBackend() = default;

    // A key event: flags from keyflag (down, up, extended).
    virtual void keybdEvent(std::uint8_t virtualKey, std::uint32_t flags) = 0;
    // A mouse event: flags from mouseflag; dx is a relative x motion with Move; data carries the
    // signed wheel amount with Wheel and HWheel. Button events act where the pointer is.
    virtual void mouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t data) = 0;
    virtual bool setCursorPos(std::int32_t x, std::int32_t y) = 0;
    virtual bool getCursorPos(CursorPoint& point) = 0;
    // Monitor power: kMonitorOff or kMonitorOn. Answers the call's result (non-zero = posted).
    virtual std::int32_t postMonitorPower(std::intptr_t lParam) = 0;
    // The key for one UTF-16 code unit on the current layout: low byte the virtual key, high
    // byte the shift state (1 Shift, 2 Ctrl, 4 Alt); -1 when the layout has no key for it.
    virtual std::int16_t vkKeyScan(char16_t unit) = 0;

    // The calls between beginBatch() and endBatch() may reach the system together; endBatch()
    // returns once they all have. Outside a batch every call stands alone.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

}  // namespace beamlet
