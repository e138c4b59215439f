#pragma once

#include "remote/key_chords.h"
#include "remote/remote_parts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace beamlet {

// Turns remote-control commands into input on this desktop. Everything runs on the main event
// loop (the timers included), so nothing here is locked. Operations that reach the system throw
// InputUnavailable when the backend cannot; callers decide what that means for their sender.
// Brightness processes still running end with the application, or with the controller.
class MouseController : public QObject {
    Q_OBJECT
public:
    static constexpr double kPointerGain = 3.2;
    static constexpr double kScrollGain = 6.0;
    static constexpr double kHScrollGain = 5.0;
    static constexpr double kZoomGain = 240.0;
    static constexpr int kVolumeStep = 2;
    static constexpr int kBrightnessStep = 10;
    static constexpr int kStartVolume = 50;
    static constexpr int kStartBrightness = 50;
    // typeChar types at most this many UTF-16 code units of a text; the rest is dropped, so one
    // command cannot hold the event loop for long.
    static constexpr qsizetype kMaxTypedText = 4096;

    explicit MouseController(RemoteParts parts = {}, QObject* parent = nullptr);
    ~MouseController() override;

    // What the operations act through: the given backend, or the platform's, made on first use.
    std::shared_ptr<InputBackend> backend();

    // Primitives.
    void keybdEventCall(std::uint8_t virtualKey, std::uint32_t flags);
    void mouseEventCall(std::uint32_t flags, std::int32_t dx, std::int32_t data);
    std::int32_t postMessageCall(std::intptr_t lParam);
    bool setCursorPos(std::int32_t x, std::int32_t y);
    bool getCursorPos(CursorPoint& point);
    std::int16_t vkKeyScanCall(char16_t unit);

    // Pointer and buttons. Non-finite amounts are ignored everywhere.
    void moveBy(double dx, double dy);
    void click();
    void rightClick();
    void leftDown();
    void leftUp();
    void rightDown();
    void rightUp();
    void scroll(double amount);
    void scrollHorizontal(double amount);
    void zoom(double amount);
    void endZoom();

    // Keyboard.
    void typeChar(const QString& text);
    void pressChord(KeyChord chord);
    void altTab(bool reverse = false);
    void ctrlTab(bool reverse = false);
    void releaseAlt();
    void releaseCtrl();
    void releaseHoldKeys();

    // Media and volume keys.
    void mediaPlayPause();
    void mediaNextTrack();
    void mediaPrevTrack();
    void mute();
    void volumeUp();
    void volumeDown();
    void setVolume(int level);

    // Display brightness and power.
    void initBrightness();
    void setBrightness(int level);
    void brightnessUp();
    void brightnessDown();
    void turnScreenOff();
    void turnScreenOn();
    // Answers whether the screen is now off.
    bool toggleScreenSleep();

    // Text-field detection; neither ever throws. The asynchronous one needs the controller only
    // until its first suspension.
    bool isTextInputActive();
    QCoro::Task<bool> isTextInputActiveAsync();

    // Read-only views of the state.
    bool isScreenOff() const { return m_isScreenOff; }
    double moveRemainderX() const { return m_moveRemainderX; }
    double moveRemainderY() const { return m_moveRemainderY; }
    double scrollRemainder() const { return m_scrollRemainder; }
    double hScrollRemainder() const { return m_hScrollRemainder; }
    double zoomRemainder() const { return m_zoomRemainder; }
    bool zoomCtrlHeld() const { return m_zoomCtrlHeld; }
    bool altHeld() const { return m_altHeld; }
    bool ctrlHeld() const { return m_ctrlHeld; }
    int currentVolume() const { return m_currentVolume; }
    int currentBrightness() const { return m_currentBrightness; }
    // A worker is running or starting.
    bool brightnessWorkerRunning() const { return m_brightnessWorker || m_workerStarting; }
    bool brightnessBusy() const { return m_brightnessBusy; }
    std::optional<int> pendingBrightness() const { return m_pendingBrightness; }

private:
    void keyTap(std::uint8_t virtualKey);
    void mediaKey(std::uint8_t virtualKey);
    void wheel(double amount, double gain, double& remainder, std::uint32_t flag);
    void holdSwitch(std::uint8_t modifier, bool& held, QTimer& timer, bool reverse);
    void releaseModifier(std::uint8_t modifier, bool& held, QTimer& timer);
    QProcess* newBrightnessProcess(bool quiet);
    void startBrightnessWorker();
    void applyBrightness(int level);

    std::shared_ptr<InputBackend> m_backend;
    std::shared_ptr<TextInputProbe> m_probe;
    BrightnessCommands m_commands;

    bool m_isScreenOff = false;
    double m_moveRemainderX = 0;
    double m_moveRemainderY = 0;
    double m_scrollRemainder = 0;
    double m_hScrollRemainder = 0;
    double m_zoomRemainder = 0;
    bool m_zoomCtrlHeld = false;
    QTimer m_zoomRelease;
    bool m_altHeld = false;
    QTimer m_altRelease;
    bool m_ctrlHeld = false;
    QTimer m_ctrlRelease;

    int m_currentVolume = kStartVolume;
    int m_currentBrightness = kStartBrightness;
    QTimer m_brightnessDebounce;
    int m_debouncedLevel = 0;
    QPointer<QProcess> m_brightnessWorker;
    // A worker asked to start that has not started yet: no second one is started meanwhile.
    QPointer<QProcess> m_workerStarting;
    bool m_brightnessBusy = false;
    std::optional<int> m_pendingBrightness;
    // Every brightness process still alive, stopped when the controller goes.
    QList<QPointer<QProcess>> m_processes;
};

}  // namespace beamlet
