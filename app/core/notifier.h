#pragma once

#include <QColor>
#include <QString>

#include <chrono>
#include <functional>

namespace beamlet {

// A short message floating at the bottom of the window.
struct Notification {
    QString text;
    QRgb background = 0xFF323232;
    std::chrono::milliseconds duration{4000};
    QString actionLabel;           // empty: no action button
    std::function<void()> action;  // run when the action button is pressed
    bool persistent = false;       // stays until its action is used or it is replaced
    bool syncIcon = false;         // shown with a sync icon in front
};

// Shows notifications; the window implements it, headless mode prints, tests record.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void show(const Notification& notification) = 0;
    // Removes the notification on screen, if any.
    virtual void hideCurrent() = 0;
};

}  // namespace beamlet
