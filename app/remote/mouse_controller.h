#pragma once

#include "remote/brightness_commands.h"
#include "remote/input_backend.h"
#include "remote/text_input_probe.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QProcess;
class QTimer;

namespace beamlet {

// Turns remote-control commands into input on this desktop. It has no instances: its state is
// one per process and lives for the whole run. Everything runs on the main event loop (the
// timers included), so nothing here is locked. Operations that reach the system throw
// InputUnavailable when the backend cannot; callers decide what that means for their sender.
class MouseController {
public:
    MouseController() = delete;

    static constexpr double kPointerGain = 3.2;
    static constexpr double kScrollGain = 6.0;
    static constexpr double kHScrollGain = 5.0;
    static constexpr double kZoomGain = 240.0;
    static constexpr int kZoomReleaseMs = 350;
    static constexpr int kSwitchReleaseMs = 1200;
    static constexpr int kBrightnessDebounceMs = 15;
    static constexpr int kVolumeStep = 2;
    static constexpr int kBrightnessStep = 10;
    static constexpr int kStartVolume = 50;
    static constexpr int kStartBrightness = 50;

    // What the operations act through. Until one is set, the platform's backend is created on
    // first use.
    static void setBackend(std::shared_ptr<InputBackend> backend);
    static std::shared_ptr<InputBackend> backend();
    // How text fields are detected. Until one is set, the platform's probe is created on first use.
    static void setTextInputProbe(std::shared_ptr<TextInputProbe> probe);
    // The processes behind brightness. Until set, the platform's commands.
    static void setBrightnessCommands(BrightnessCommands commands);
    // Every piece of state back to its start value: timers stopped, brightness processes killed.
    // For tests, which share one process-wide controller.
    static void resetState();

    // Primitives.
    static void keybdEventCall(std::uint8_t virtualKey, std::uint32_t flags);
    static void mouseEventCall(std::uint32_t flags, std::int32_t dx, std::int32_t data);
    static std::int32_t postMessageCall(std::intptr_t lParam);
    static bool setCursorPos(std::int32_t x, std::int32_t y);
    static bool getCursorPos(CursorPoint& point);
    static std::int16_t vkKeyScanCall(char16_t unit);

    // Pointer and buttons. Non-finite amounts are ignored everywhere.
    static void moveBy(double dx, double dy);
    static void click();
    static void rightClick();
    static void leftDown();
    static void leftUp();
    static void rightDown();
    static void rightUp();
    static void scroll(double amount);
    static void scrollHorizontal(double amount);
    static void zoom(double amount);
    static void endZoom();

    // Keyboard.
    static void typeChar(const QString& text);
    static void copy();
    static void paste();
    static void selectAll();
    static void printDoc();
    static void altF4();
    static void escape();
    static void f5();
    static void f11();
    static void arrowUp();
    static void arrowDown();
    static void prevSlide();
    static void nextSlide();
    static void taskView();
    static void minimizeAll();
    static void desktopLeft();
    static void desktopRight();
    static void altTab(bool reverse = false);
    static void ctrlTab(bool reverse = false);
    static void releaseAlt();
    static void releaseCtrl();
    static void releaseHoldKeys();

    // Media and volume keys.
    static void mediaPlayPause();
    static void mediaNextTrack();
    static void mediaPrevTrack();
    static void mute();
    static void volumeUp();
    static void volumeDown();
    static void setVolume(int level);

    // Display brightness and power.
    static void initBrightness();
    static void setBrightness(int level);
    static void brightnessUp();
    static void brightnessDown();
    static void turnScreenOff();
    static void turnScreenOn();
    // Answers whether the screen is now off.
    static bool toggleScreenSleep();

    // Text-field detection; neither ever throws.
    static bool isTextInputActive();
    static QCoro::Task<bool> isTextInputActiveAsync();

    // Read-only views of the state.
    static bool isScreenOff();
    static double moveRemainderX();
    static double moveRemainderY();
    static double scrollRemainder();
    static double hScrollRemainder();
    static double zoomRemainder();
    static bool zoomCtrlHeld();
    static bool altHeld();
    static bool ctrlHeld();
    static int currentVolume();
    static int currentBrightness();
    // A worker is running or starting.
    static bool brightnessWorkerRunning();
    static bool brightnessBusy();
    static std::optional<int> pendingBrightness();

private:
    static void keyTap(std::uint8_t virtualKey);
    static void chord(std::uint8_t modifier, std::uint8_t key);
    static void mediaKey(std::uint8_t virtualKey);
    static void wheel(double amount, double gain, double& remainder, std::uint32_t flag);
    static void holdSwitch(std::uint8_t modifier, bool& held, QTimer*& timer, bool reverse,
                           void (*release)());
    static void releaseModifier(std::uint8_t modifier, bool& held, QTimer*& timer);
    static void startBrightnessWorker();
    static void applyBrightness(int level);
};

}  // namespace beamlet
