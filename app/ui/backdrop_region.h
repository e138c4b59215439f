#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

namespace beamlet::ui {

// Where an item lies over another item (its backdrop), kept up to date while either moves: when
// it, the backdrop or any of their ancestors changes position, size, scale or parent, which also
// covers scrolling (a Flickable moves its content item). A blurred glass surface samples this
// rectangle of the backdrop.
class BackdropRegion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem* backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY rectChanged)

public:
    using QObject::QObject;

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    QQuickItem* backdrop() const { return m_backdrop; }
    void setBackdrop(QQuickItem* backdrop);
    // The item's bounds in the backdrop's coordinates; empty while either is missing.
    QRectF rect() const { return m_rect; }

Q_SIGNALS:
    void itemChanged();
    void backdropChanged();
    void rectChanged();

private:
    void watch();
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_backdrop;
    QRectF m_rect;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace beamlet::ui
