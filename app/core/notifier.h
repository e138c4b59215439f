#pragma once

#include <QColor>
#include <QString>

#include <chrono>
#include <functional>

namespace beamlet {

// The small picture in front of a notification's text.
enum class NotificationIcon { None, Busy, Check, Sync };

// A short message floating at the bottom of the window.
struct Notification {
    QString text;
    QRgb background = 0xFF323232;
    std::chrono::milliseconds duration{4000};
    QString actionLabel;           // empty: no action button
    std::function<void()> action;  // run when the action button is pressed
    bool persistent = false;       // stays until its action is used or it is replaced
    NotificationIcon icon = NotificationIcon::None;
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
