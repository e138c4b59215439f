#pragma once

#include "core/notifier.h"

#include <QColor>
#include <QObject>
#include <QTimer>

namespace beamlet {

// The window's notifications: the one showing, as properties a floating bar binds to. A new one
// replaces the old; each goes away after its display time unless it is persistent, when it stays
// until its action is used, it is dismissed or another replaces it.
class NotificationFeed : public QObject, public Notifier {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(Icon icon READ icon NOTIFY changed)
    // Counts the notifications shown, so a view can tell a replacement from an update.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    enum class Icon { None, Busy, Check, Sync };
    Q_ENUM(Icon)

    explicit NotificationFeed(QObject* parent = nullptr);

    void show(const Notification& notification) override;
    void hideCurrent() override;

    bool isVisible() const { return m_visible; }
    QString text() const { return m_current.text; }
    QColor background() const { return QColor::fromRgba(m_current.background); }
    QString actionLabel() const { return m_current.actionLabel; }
    Icon icon() const { return static_cast<Icon>(m_current.icon); }
    int serial() const { return m_serial; }
    const Notification& current() const { return m_current; }

    // The action button: runs the action once and removes the notification.
    Q_INVOKABLE void triggerAction();
    // The user swiped it away.
    Q_INVOKABLE void dismiss() { hideCurrent(); }

Q_SIGNALS:
    void changed();

private:
    Notification m_current;
    bool m_visible = false;
    int m_serial = 0;
    QTimer m_expiry;
};

}  // namespace beamlet
