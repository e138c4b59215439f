/*
 * Turns pointer, keyboard, media and display-power requests into calls on one input backend, which
 * each operation reaches through the small primitive methods. Fractional pointer and wheel amounts
 * are scaled and their leftover carried to the next call, so slow gestures are not lost to
 * rounding. Zoom and window or tab switching keep a modifier pressed between calls; a held flag
 * and a single-shot timer per modifier decide when it goes up. Volume and screen state are this
 * object's own record and are not read back from the system. Text-field detection goes through a
 * separate probe, made on first use like the backend.
 */
#include "remote/mouse_controller.h"

#include "remote/platform_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace beamlet {

namespace {

// Both limits are exact as doubles, so clamping to them loses nothing.
constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

// Saturates instead of overflowing: converting an out-of-range double to an integer is undefined.
// NaN would pass through the clamp, so callers check for finite values first.
std::int32_t toInt32(double value) {
    return std::int32_t(std::clamp(value, kIntMin, kIntMax));
}

// A single-shot timer, precise: a coarse one may fire a few milliseconds early.
void setUp(QTimer& timer, std::chrono::milliseconds interval) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(interval);
}

}  // namespace

// Null parts are allowed for the backend and the probe, which are then made on first use; absent
// brightness commands are replaced here by the platform's. No timer is started yet.
MouseController::MouseController(RemoteParts parts, QObject* parent)
    : QObject(parent),
      m_backend(std::move(parts.input)),
      m_probe(std::move(parts.probe)),
      m_commands(parts.brightness ? std::move(*parts.brightness) : platformBrightnessCommands()) {
    setUp(m_zoomRelease, parts.timings.zoomRelease);
    setUp(m_altRelease, parts.timings.switchRelease);
    setUp(m_ctrlRelease, parts.timings.switchRelease);
    setUp(m_brightnessDebounce, parts.timings.brightnessDebounce);
    connect(&m_zoomRelease, &QTimer::timeout, this, &MouseController::endZoom);
    connect(&m_altRelease, &QTimer::timeout, this, &MouseController::releaseAlt);
    connect(&m_ctrlRelease, &QTimer::timeout, this, &MouseController::releaseCtrl);
    // The level is read when the timer fires, so a burst of changes applies the last one.
    connect(&m_brightnessDebounce, &QTimer::timeout, this,
            [this] { applyBrightness(m_debouncedLevel); });
}

// If creation throws, the member stays null and the next call tries again.
std::shared_ptr<InputBackend> MouseController::backend() {
    if (!m_backend) m_backend = createPlatformInputBackend();
    return m_backend;
}

// Primitives: the platform backend is made on first use, so a controller nobody uses opens no
// display.

void MouseController::keybdEventCall(std::uint8_t virtualKey, std::uint32_t flags) {
    backend()->keybdEvent(virtualKey, flags);
}

// Carries horizontal motion in dx and wheel units in data; there is no vertical motion here, as
// moveBy places the cursor with setCursorPos.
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
    // Pointer motion counts as waking the screen, so the next toggleScreenSleep turns it off.
    // Clicks and typing do the same.
    m_isScreenOff = false;
    CursorPoint point;
    getCursorPos(point);  // a failed read leaves 0,0, as the system call would
    // With the cursor at 100 and dx 1, the target is 103.2: the cursor goes to 103 and 0.2 is
    // carried. The next step aims at 106.4, the one after at 109.6, which rounds to 110 and
    // carries -0.4.
    const double targetX = point.x + dx * kPointerGain + m_moveRemainderX;
    const double targetY = point.y + dy * kPointerGain + m_moveRemainderY;
    if (!std::isfinite(targetX) || !std::isfinite(targetY)) return;
    const std::int32_t newX = toInt32(std::round(targetX));
    const std::int32_t newY = toInt32(std::round(targetY));
    // Rounding leaves at most half a pixel, but a target beyond the 32-bit range leaves a huge
    // difference. The clamp keeps that from dragging on later moves.
    m_moveRemainderX = std::clamp(targetX - newX, -1.0, 1.0);
    m_moveRemainderY = std::clamp(targetY - newY, -1.0, 1.0);
    setCursorPos(newX, newY);
}

void MouseController::click() {
    m_isScreenOff = false;
    mouseEventCall(mouseflag::LeftDown, 0, 0);
    mouseEventCall(mouseflag::LeftUp, 0, 0);
}

void MouseController::rightClick() {
    m_isScreenOff = false;
    mouseEventCall(mouseflag::RightDown, 0, 0);
    mouseEventCall(mouseflag::RightUp, 0, 0);
}

// The button stays down until leftUp, which lets a caller drag; no timer releases it, so the
// caller has to pair the two.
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

// Sends the whole units and keeps the fraction in the caller's remainder, one per kind of gesture.
// Scrolling by 0.25 at gain 6 gives 1.5, so 1 unit goes out and 0.5 stays; the next 0.25 makes 2
// units and leaves 0. Truncation works the same way in both directions.
void MouseController::wheel(double amount, double gain, double& remainder, std::uint32_t flag) {
    if (!std::isfinite(amount)) return;
    const double total = remainder + amount * gain;
    if (!std::isfinite(total)) return;
    const double units = std::trunc(total);
    remainder = total - units;
    if (units != 0) mouseEventCall(flag, 0, toInt32(units));
}

void MouseController::scroll(double amount) {
    wheel(amount, kScrollGain, m_scrollRemainder, mouseflag::Wheel);
}

void MouseController::scrollHorizontal(double amount) {
    wheel(amount, kHScrollGain, m_hScrollRemainder, mouseflag::HWheel);
}

// Zoom is Ctrl held with the wheel turning; the gesture ends a moment after its last step.
void MouseController::zoom(double amount) {
    // Repeats the checks wheel makes, so that Ctrl is not pressed for an amount wheel would then
    // drop.
    if (amount == 0 || !std::isfinite(amount) ||
        !std::isfinite(m_zoomRemainder + amount * kZoomGain))
        return;
    // The flag is set after the key call, so a backend that throws leaves Ctrl recorded as up.
    if (!m_zoomCtrlHeld) {
        keybdEventCall(vk::LControl, keyflag::Down);
        m_zoomCtrlHeld = true;
    }
    // Starting a running timer restarts it, so each step postpones the release.
    m_zoomRelease.start();
    wheel(amount, kZoomGain, m_zoomRemainder, mouseflag::Wheel);
}

// Runs from the timer or directly, and may be called with no zoom under way. Dropping the
// remainder keeps one gesture's fraction out of the next.
void MouseController::endZoom() {
    m_zoomRelease.stop();
    m_zoomRemainder = 0;
    if (m_zoomCtrlHeld) {
        keybdEventCall(vk::LControl, keyflag::Up);
        m_zoomCtrlHeld = false;
    }
}

// Keyboard.

void MouseController::keyTap(std::uint8_t virtualKey) {
    keybdEventCall(virtualKey, keyflag::Down);
    keybdEventCall(virtualKey, keyflag::Up);
}

// The exact texts BACKSPACE and ENTER are key names and are not typed letter by letter; other text
// is typed one UTF-16 unit at a time.
void MouseController::typeChar(const QString& text) {
    m_isScreenOff = false;
    if (text == QLatin1String("BACKSPACE")) return keyTap(vk::Back);
    if (text == QLatin1String("ENTER")) return keyTap(vk::Return);
    qsizetype length = std::min(text.size(), kMaxTypedText);
    // Cuts before a surrogate pair rather than through it: if the last unit within the limit is a
    // high surrogate, 4095 units are typed instead of 4096.
    if (length < text.size() && length > 0 && text[length - 1].isHighSurrogate()) --length;
    if (length == 0) return;
    // The keys go to the system together, not one round trip each.
    const std::shared_ptr<InputBackend> input = backend();
    // The destructor closes the batch even when a key call throws, and the shared pointer above
    // keeps the backend alive until then.
    struct Batch {
        InputBackend& input;
        explicit Batch(InputBackend& input) : input(input) { input.beginBatch(); }
        ~Batch() { input.endBatch(); }
    } batch(*input);
    for (const QChar unit : QStringView(text).left(length)) {
        const std::int16_t answer = vkKeyScanCall(unit.unicode());
        // The low byte is the virtual key and the high byte the modifiers it needs. An answer of
        // 0x0141 means key 0x41 with Shift: Shift down, key down, key up, Shift up.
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

void MouseController::pressChord(KeyChord chord) {
    const ChordKeys keys = chordKeys(chord);
    for (const std::uint8_t modifier : keys.modifiers) keybdEventCall(modifier, keyflag::Down);
    keyTap(keys.key);
    for (auto modifier = keys.modifiers.rbegin(); modifier != keys.modifiers.rend(); ++modifier)
        keybdEventCall(*modifier, keyflag::Up);
}

// Window and tab switching hold their modifier between steps, so the switcher stays open; the
// selection is committed when the modifier goes up, a while after the last step.
void MouseController::holdSwitch(std::uint8_t modifier, bool& held, QTimer& timer, bool reverse) {
    timer.stop();
    if (!held) {
        keybdEventCall(modifier, keyflag::Down);
        held = true;
    }
    if (reverse) keybdEventCall(vk::Shift, keyflag::Down);
    keyTap(vk::Tab);
    if (reverse) keybdEventCall(vk::Shift, keyflag::Up);
    timer.start();
}

void MouseController::altTab(bool reverse) {
    holdSwitch(vk::Menu, m_altHeld, m_altRelease, reverse);
}

void MouseController::ctrlTab(bool reverse) {
    holdSwitch(vk::Control, m_ctrlHeld, m_ctrlRelease, reverse);
}

// Sends the key up only if this object holds it, so releasing twice, or with nothing held, sends
// nothing. Stopping the timer cancels a release still waiting.
void MouseController::releaseModifier(std::uint8_t modifier, bool& held, QTimer& timer) {
    timer.stop();
    if (held) {
        keybdEventCall(modifier, keyflag::Up);
        held = false;
    }
}

void MouseController::releaseAlt() {
    releaseModifier(vk::Menu, m_altHeld, m_altRelease);
}

void MouseController::releaseCtrl() {
    releaseModifier(vk::Control, m_ctrlHeld, m_ctrlRelease);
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

// The key is sent even when the estimate is already at its limit, since the real volume may differ
// from it.
void MouseController::volumeUp() {
    mediaKey(vk::VolumeUp);
    m_currentVolume = std::min(100, m_currentVolume + kVolumeStep);
}

void MouseController::volumeDown() {
    mediaKey(vk::VolumeDown);
    m_currentVolume = std::max(0, m_currentVolume - kVolumeStep);
}

void MouseController::setVolume(int level) {
    level = std::clamp(level, 0, 100);
    const int previous = m_currentVolume;
    m_currentVolume = level;
    // Half steps round away from zero: going from 50 to 75 is 12.5 steps, so 13 presses. The
    // estimate still becomes the requested 75. A difference of zero presses nothing.
    const long presses = std::lround((level - previous) / double(kVolumeStep));
    const std::uint8_t key = presses > 0 ? vk::VolumeUp : vk::VolumeDown;
    for (long i = 0; i < std::labs(presses); ++i) mediaKey(key);
}

// Display power.

void MouseController::turnScreenOff() {
    m_isScreenOff = true;
    postMessageCall(kMonitorOff);
}

void MouseController::turnScreenOn() {
    m_isScreenOff = false;
    postMessageCall(kMonitorOn);
    // A one-pixel wiggle: some displays only wake on input.
    mouseEventCall(mouseflag::Move, 1, 0);
    mouseEventCall(mouseflag::Move, -1, 0);
}

// Decides by the recorded flag, not by asking the display.
bool MouseController::toggleScreenSleep() {
    if (m_isScreenOff) {
        turnScreenOn();
        return false;
    }
    turnScreenOff();
    return true;
}

// Text fields.

bool MouseController::isTextInputActive() {
    // Creating the probe is inside the try as well: a failure there answers no, leaves the probe
    // null and is tried again on the next call.
    try {
        if (!m_probe) m_probe = createPlatformTextInputProbe();
        return m_probe->isTextInputActive();
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> MouseController::isTextInputActiveAsync() {
    if (isTextInputActive()) co_return true;
    // Holds the probe across the wait: the controller may be gone when the answer comes.
    const std::shared_ptr<TextInputProbe> probe = m_probe;
    // The probe is null here when its creation failed in the call above.
    if (!probe) co_return false;
    try {
        co_return co_await probe->askHost();
    } catch (...) {
        co_return false;
    }
}

}  // namespace beamlet
