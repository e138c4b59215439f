/*
 * Keeps one notification at a time with a single-shot timer for its expiry. Timeout, dismissal and
 * the action all end in hideCurrent(), and `changed` goes out after the fields are set, so bound
 * views read the new state.
 */
#include "session/notification_feed.h"

namespace beamlet {

static_assert(int(NotificationFeed::Icon::Sync) == int(NotificationIcon::Sync),
              "the feed's icons mirror the notification's");

NotificationFeed::NotificationFeed(QObject* parent) : QObject(parent) {
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, &NotificationFeed::hideCurrent);
}

void NotificationFeed::show(const Notification& notification) {
    m_current = notification;
    m_visible = true;
    ++m_serial;
    // A timer still running for the replaced notification would hide a persistent one early.
    if (notification.persistent)
        m_expiry.stop();
    else
        m_expiry.start(notification.duration);
    Q_EMIT changed();
}

void NotificationFeed::hideCurrent() {
    m_expiry.stop();
    if (!m_visible) return;
    m_visible = false;
    Q_EMIT changed();
}

void NotificationFeed::triggerAction() {
    if (!m_visible) return;
    // Taken first: the action may show a notification of its own.
    const std::function<void()> action = std::move(m_current.action);
    m_current.action = nullptr;
    hideCurrent();
    if (action) action();
}

}  // namespace beamlet
