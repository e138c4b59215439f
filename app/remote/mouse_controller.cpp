#include "remote/mouse_controller.h"

#include "remote/mouse_controller_state.h"
#include "remote/platform_input.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace beamlet {

using detail::controllerState;
using detail::ensureTimer;

namespace detail {

ControllerState& controllerState() {
    static auto* state = [] {
        auto* s = new ControllerState;
        s->currentVolume = MouseController::kStartVolume;
        s->currentBrightness = MouseController::kStartBrightness;
        s->commands = platformBrightnessCommands();
        return s;
    }();
    return *state;
}

QTimer* ensureTimer(QTimer*& slot, int intervalMs, void (*fire)()) {
    if (!slot) {
        slot = new QTimer(QCoreApplication::instance());
        slot->setSingleShot(true);
        slot->setTimerType(Qt::PreciseTimer);
        slot->setInterval(intervalMs);
        QObject::connect(slot, &QTimer::timeout, slot, fire);
    }
    return slot;
}

}  // namespace detail

namespace {

constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

std::int32_t toInt32(double value) {
    return std::int32_t(std::clamp(value, kIntMin, kIntMax));
}

void stopTimer(QTimer* timer) {
    if (timer) timer->stop();
}

}  // namespace

void MouseController::setBackend(std::shared_ptr<InputBackend> backend) {
    controllerState().backend = std::move(backend);
}

std::shared_ptr<InputBackend> MouseController::backend() {
    auto& s = controllerState();
    if (!s.backend) s.backend = createPlatformInputBackend();
    return s.backend;
}

void MouseController::setTextInputProbe(std::shared_ptr<TextInputProbe> probe) {
    controllerState().probe = std::move(probe);
}

void MouseController::resetState() {
    auto& s = controllerState();
    s.isScreenOff = false;
    s.moveRemainderX = s.moveRemainderY = 0;
    s.scrollRemainder = s.hScrollRemainder = s.zoomRemainder = 0;
    s.zoomCtrlHeld = s.altHeld = s.ctrlHeld = false;
    stopTimer(s.zoomReleaseTimer);
    stopTimer(s.altReleaseTimer);
    stopTimer(s.ctrlReleaseTimer);
    stopTimer(s.brightnessDebounce);
    s.currentVolume = kStartVolume;
    s.currentBrightness = kStartBrightness;
    detail::resetBrightness(s);
}

// Primitives: the backend is fetched per call so that a replaced backend takes effect at once.

void MouseController::keybdEventCall(std::uint8_t virtualKey, std::uint32_t flags) {
    backend()->keybdEvent(virtualKey, flags);
}

void MouseController::mouseEventCall(std::uint32_t flags, std::int32_t dx, std::int32_t data) {
    backend()->mouseEvent(flags, dx, data);
}

std::int32_t MouseController::postMessageCall(std::intptr_t lParam) {
    return backend()->postMonitorPower(lParam);
}

bool MouseController::setCursorPos(std::int32_t x, std::int32_t y) {
    return backend()->setCursorPos(x, y);
}

bool MouseController::getCursorPos(CursorPoint& point) {
    return backend()->getCursorPos(point);
}

std::int16_t MouseController::vkKeyScanCall(char16_t unit) {
    return backend()->vkKeyScan(unit);
}

// Pointer.

void MouseController::moveBy(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    auto& s = controllerState();
    s.isScreenOff = false;
    CursorPoint point;
    getCursorPos(point);  // a failed read leaves 0,0, as the system call would
    const double targetX = point.x + dx * kPointerGain + s.moveRemainderX;
    const double targetY = point.y + dy * kPointerGain + s.moveRemainderY;
    if (!std::isfinite(targetX) || !std::isfinite(targetY)) return;
    const std::int32_t newX = toInt32(std::round(targetX));
    const std::int32_t newY = toInt32(std::round(targetY));
    s.moveRemainderX = std::clamp(targetX - newX, -1.0, 1.0);
    s.moveRemainderY = std::clamp(targetY - newY, -1.0, 1.0);
    setCursorPos(newX, newY);
}

void MouseController::click() {
    controllerState().isScreenOff = false;
    mouseEventCall(mouseflag::LeftDown, 0, 0);
    mouseEventCall(mouseflag::LeftUp, 0, 0);
}

void MouseController::rightClick() {
    controllerState().isScreenOff = false;
    mouseEventCall(mouseflag::RightDown, 0, 0);
    mouseEventCall(mouseflag::RightUp, 0, 0);
}

void MouseController::leftDown() {
    mouseEventCall(mouseflag::LeftDown, 0, 0);
}
void MouseController::leftUp() {
    mouseEventCall(mouseflag::LeftUp, 0, 0);
}
void MouseController::rightDown() {
    mouseEventCall(mouseflag::RightDown, 0, 0);
}
void MouseController::rightUp() {
    mouseEventCall(mouseflag::RightUp, 0, 0);
}

void MouseController::wheel(double amount, double gain, double& remainder, std::uint32_t flag) {
    if (!std::isfinite(amount)) return;
    const double total = remainder + amount * gain;
    if (!std::isfinite(total)) return;
    const double units = std::trunc(total);
    remainder = total - units;
    if (units != 0) mouseEventCall(flag, 0, toInt32(units));
}

void MouseController::scroll(double amount) {
    wheel(amount, kScrollGain, controllerState().scrollRemainder, mouseflag::Wheel);
}

void MouseController::scrollHorizontal(double amount) {
    wheel(amount, kHScrollGain, controllerState().hScrollRemainder, mouseflag::HWheel);
}

// Zoom is Ctrl held with the wheel turning; the gesture ends a moment after its last step.
void MouseController::zoom(double amount) {
    auto& s = controllerState();
    if (amount == 0 || !std::isfinite(amount) ||
        !std::isfinite(s.zoomRemainder + amount * kZoomGain))
        return;
    if (!s.zoomCtrlHeld) {
        keybdEventCall(vk::LControl, keyflag::Down);
        s.zoomCtrlHeld = true;
    }
    ensureTimer(s.zoomReleaseTimer, kZoomReleaseMs, &MouseController::endZoom)->start();
    wheel(amount, kZoomGain, s.zoomRemainder, mouseflag::Wheel);
}

void MouseController::endZoom() {
    auto& s = controllerState();
    stopTimer(s.zoomReleaseTimer);
    s.zoomRemainder = 0;
    if (s.zoomCtrlHeld) {
        keybdEventCall(vk::LControl, keyflag::Up);
        s.zoomCtrlHeld = false;
    }
}

// Keyboard.

void MouseController::keyTap(std::uint8_t virtualKey) {
    keybdEventCall(virtualKey, keyflag::Down);
    keybdEventCall(virtualKey, keyflag::Up);
}

void MouseController::chord(std::uint8_t modifier, std::uint8_t key) {
    keybdEventCall(modifier, keyflag::Down);
    keyTap(key);
    keybdEventCall(modifier, keyflag::Up);
}

void MouseController::typeChar(const QString& text) {
    controllerState().isScreenOff = false;
    if (text == QLatin1String("BACKSPACE")) return keyTap(vk::Back);
    if (text == QLatin1String("ENTER")) return keyTap(vk::Return);
    for (const QChar unit : text) {
        const std::int16_t answer = vkKeyScanCall(unit.unicode());
        const auto key = std::uint8_t(answer & 0xFF);
        const int shiftState = (answer >> 8) & 0xFF;
        const bool needShift = shiftState & 0x01;
        const bool needCtrl = shiftState & 0x02;
        const bool needAlt = shiftState & 0x04;
        if (needShift) keybdEventCall(vk::Shift, keyflag::Down);
        if (needCtrl) keybdEventCall(vk::Control, keyflag::Down);
        if (needAlt) keybdEventCall(vk::Menu, keyflag::Down);
        keyTap(key);
        if (needAlt) keybdEventCall(vk::Menu, keyflag::Up);
        if (needCtrl) keybdEventCall(vk::Control, keyflag::Up);
        if (needShift) keybdEventCall(vk::Shift, keyflag::Up);
    }
}

void MouseController::copy() {
    chord(vk::Control, 'C');
}
void MouseController::paste() {
    chord(vk::Control, 'V');
}
void MouseController::selectAll() {
    chord(vk::Control, 'A');
}
void MouseController::printDoc() {
    chord(vk::Control, 'P');
}
void MouseController::altF4() {
    chord(vk::Menu, vk::F4);
}
void MouseController::escape() {
    keyTap(vk::Escape);
}
void MouseController::f5() {
    keyTap(vk::F5);
}
void MouseController::f11() {
    keyTap(vk::F11);
}
void MouseController::arrowUp() {
    keyTap(vk::Up);
}
void MouseController::arrowDown() {
    keyTap(vk::Down);
}
void MouseController::prevSlide() {
    keyTap(vk::Left);
}
void MouseController::nextSlide() {
    keyTap(vk::Right);
}
void MouseController::taskView() {
    chord(vk::LWin, vk::Tab);
}
void MouseController::minimizeAll() {
    chord(vk::LWin, 'D');
}

void MouseController::desktopLeft() {
    keybdEventCall(vk::LControl, keyflag::Down);
    chord(vk::LWin, vk::Left);
    keybdEventCall(vk::LControl, keyflag::Up);
}

void MouseController::desktopRight() {
    keybdEventCall(vk::LControl, keyflag::Down);
    chord(vk::LWin, vk::Right);
    keybdEventCall(vk::LControl, keyflag::Up);
}

// Window and tab switching hold their modifier between steps, so the switcher stays open; the
// selection is committed when the modifier goes up, a while after the last step.
void MouseController::holdSwitch(std::uint8_t modifier, bool& held, QTimer*& timer, bool reverse,
                                 void (*release)()) {
    ensureTimer(timer, kSwitchReleaseMs, release)->stop();
    if (!held) {
        keybdEventCall(modifier, keyflag::Down);
        held = true;
    }
    if (reverse) keybdEventCall(vk::Shift, keyflag::Down);
    keyTap(vk::Tab);
    if (reverse) keybdEventCall(vk::Shift, keyflag::Up);
    timer->start();
}

void MouseController::altTab(bool reverse) {
    auto& s = controllerState();
    holdSwitch(vk::Menu, s.altHeld, s.altReleaseTimer, reverse, &MouseController::releaseAlt);
}

void MouseController::ctrlTab(bool reverse) {
    auto& s = controllerState();
    holdSwitch(vk::Control, s.ctrlHeld, s.ctrlReleaseTimer, reverse, &MouseController::releaseCtrl);
}

void MouseController::releaseModifier(std::uint8_t modifier, bool& held, QTimer*& timer) {
    stopTimer(timer);
    if (held) {
        keybdEventCall(modifier, keyflag::Up);
        held = false;
    }
}

void MouseController::releaseAlt() {
    auto& s = controllerState();
    releaseModifier(vk::Menu, s.altHeld, s.altReleaseTimer);
}

void MouseController::releaseCtrl() {
    auto& s = controllerState();
    releaseModifier(vk::Control, s.ctrlHeld, s.ctrlReleaseTimer);
}

void MouseController::releaseHoldKeys() {
    releaseAlt();
    releaseCtrl();
}

// Media and volume: the volume is only this program's estimate, moved 2 % per key press.

void MouseController::mediaKey(std::uint8_t virtualKey) {
    keybdEventCall(virtualKey, keyflag::Extended);
    keybdEventCall(virtualKey, keyflag::ExtendedUp);
}

void MouseController::mediaPlayPause() {
    mediaKey(vk::MediaPlayPause);
}
void MouseController::mediaNextTrack() {
    mediaKey(vk::MediaNextTrack);
}
void MouseController::mediaPrevTrack() {
    mediaKey(vk::MediaPrevTrack);
}
void MouseController::mute() {
    mediaKey(vk::VolumeMute);
}

void MouseController::volumeUp() {
    mediaKey(vk::VolumeUp);
    auto& s = controllerState();
    s.currentVolume = std::min(100, s.currentVolume + kVolumeStep);
}

void MouseController::volumeDown() {
    mediaKey(vk::VolumeDown);
    auto& s = controllerState();
    s.currentVolume = std::max(0, s.currentVolume - kVolumeStep);
}

void MouseController::setVolume(int level) {
    auto& s = controllerState();
    level = std::clamp(level, 0, 100);
    const int previous = s.currentVolume;
    s.currentVolume = level;
    const long presses = std::lround((level - previous) / double(kVolumeStep));
    const std::uint8_t key = presses > 0 ? vk::VolumeUp : vk::VolumeDown;
    for (long i = 0; i < std::labs(presses); ++i) mediaKey(key);
}

// Display power.

void MouseController::turnScreenOff() {
    controllerState().isScreenOff = true;
    postMessageCall(kMonitorOff);
}

void MouseController::turnScreenOn() {
    controllerState().isScreenOff = false;
    postMessageCall(kMonitorOn);
    // A one-pixel wiggle: some displays only wake on input.
    mouseEventCall(mouseflag::Move, 1, 0);
    mouseEventCall(mouseflag::Move, -1, 0);
}

bool MouseController::toggleScreenSleep() {
    if (controllerState().isScreenOff) {
        turnScreenOn();
        return false;
    }
    turnScreenOff();
    return true;
}

// Text fields.

bool MouseController::isTextInputActive() {
    auto& s = controllerState();
    try {
        if (!s.probe) s.probe = createPlatformTextInputProbe();
        return s.probe->isTextInputActive();
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> MouseController::isTextInputActiveAsync() {
    if (isTextInputActive()) co_return true;
    // Holds the probe across the wait, even if another one is set meanwhile.
    const std::shared_ptr<TextInputProbe> probe = controllerState().probe;
    if (!probe) co_return false;
    try {
        co_return co_await probe->askHost();
    } catch (...) {
        co_return false;
    }
}

// State views.

bool MouseController::isScreenOff() {
    return controllerState().isScreenOff;
}
double MouseController::moveRemainderX() {
    return controllerState().moveRemainderX;
}
double MouseController::moveRemainderY() {
    return controllerState().moveRemainderY;
}
double MouseController::scrollRemainder() {
    return controllerState().scrollRemainder;
}
double MouseController::hScrollRemainder() {
    return controllerState().hScrollRemainder;
}
double MouseController::zoomRemainder() {
    return controllerState().zoomRemainder;
}
bool MouseController::zoomCtrlHeld() {
    return controllerState().zoomCtrlHeld;
}
bool MouseController::altHeld() {
    return controllerState().altHeld;
}
bool MouseController::ctrlHeld() {
    return controllerState().ctrlHeld;
}
int MouseController::currentVolume() {
    return controllerState().currentVolume;
}
int MouseController::currentBrightness() {
    return controllerState().currentBrightness;
}
bool MouseController::brightnessWorkerRunning() {
    return controllerState().brightnessWorker || controllerState().workerStarting;
}
bool MouseController::brightnessBusy() {
    return controllerState().brightnessBusy;
}
std::optional<int> MouseController::pendingBrightness() {
    return controllerState().pendingBrightness;
}

}  // namespace beamlet
