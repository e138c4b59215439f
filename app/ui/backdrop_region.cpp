/*
 * Keeps the item's rectangle in backdrop coordinates current. Setting either end calls watch,
 * which connects to both parent chains and then calls update to recompute the rectangle. Later
 * geometry signals go straight to update, while a parent change runs watch again.
 */
#include "ui/backdrop_region.h"

namespace beamlet::ui {

void BackdropRegion::setItem(QQuickItem* item) {
    if (m_item == item) return;
    m_item = item;
    watch();
    Q_EMIT itemChanged();
}

void BackdropRegion::setBackdrop(QQuickItem* backdrop) {
    if (m_backdrop == backdrop) return;
    m_backdrop = backdrop;
    watch();
    Q_EMIT backdropChanged();
}

void BackdropRegion::watch() {
    // Old connections go first; otherwise former ancestors would still trigger updates and
    // remaining ones would be connected again.
    for (const auto& connection : std::as_const(m_connections)) disconnect(connection);
    m_connections.clear();
    for (QQuickItem* chain : {m_item.data(), m_backdrop.data()}) {
        for (QQuickItem* each = chain; each; each = each->parentItem()) {
            const auto moved = [this] { update(); };
            m_connections << connect(each, &QQuickItem::xChanged, this, moved)
                          << connect(each, &QQuickItem::yChanged, this, moved)
                          << connect(each, &QQuickItem::widthChanged, this, moved)
                          << connect(each, &QQuickItem::heightChanged, this, moved)
                          << connect(each, &QQuickItem::scaleChanged, this, moved)
                          << connect(each, &QQuickItem::rotationChanged, this, moved)
                          // A new parent brings new ancestors to watch.
                          << connect(each, &QQuickItem::parentChanged, this, [this] { watch(); });
        }
    }
    update();
}

void BackdropRegion::update() {
    QRectF next;
    // Items in different windows share no scene, so the rectangle stays null.
    if (m_item && m_backdrop && m_item->window() && m_item->window() == m_backdrop->window())
        next = m_item->mapRectToItem(m_backdrop, QRectF(0, 0, m_item->width(), m_item->height()));
    // Shared ancestors are connected twice; this check keeps the second, identical result silent.
    if (next == m_rect) return;
    m_rect = next;
    Q_EMIT rectChanged();
}

}  // namespace beamlet::ui
