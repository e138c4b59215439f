/*
 * Encodes the text when it changes and paints the stored modules on demand. Each setter ignores an
 * unchanged value, then signals and schedules a repaint, so painting never encodes.
 */
#include "ui/qr_code_image.h"

#include <QPainter>

#include <cmath>

namespace beamlet::ui {

QrCodeImage::QrCodeImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    // Opaque painting promises that every pixel is covered, which the white fill at the start of
    // paint fulfils.
    setOpaquePainting(true);
}

void QrCodeImage::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    m_code = text.isEmpty() ? QrCode() : QrCode::encode(text, QrCode::Level::L);
    Q_EMIT textChanged();
    update();
}

void QrCodeImage::setDarkColor(const QColor& color) {
    if (m_darkColor == color) return;
    m_darkColor = color;
    Q_EMIT darkColorChanged();
    update();
}

void QrCodeImage::setMargin(qreal margin) {
    if (m_margin == margin) return;
    m_margin = margin;
    Q_EMIT marginChanged();
    update();
}

void QrCodeImage::paint(QPainter* painter) {
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    const int count = m_code.width();
    if (count == 0) return;
    const qreal room = std::min(width(), height()) - 2 * m_margin;
    if (room <= 0) return;
    // Whole device pixels per module when there is room for at least one.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // With room 200, 29 modules and ratio 1.5, 300 / 29 floors to 10 device pixels, or 6.67
    // logical. With room 20 at ratio 1 the floor is 0, so modules become 0.69 wide instead of
    // vanishing.
    const qreal whole = std::floor(room * ratio / count) / ratio;
    const qreal module = whole > 0 ? whole : room / count;
    const qreal side = module * count;
    // Snapping the origin to a device pixel keeps the module edges on pixel boundaries too.
    const qreal left = std::round((width() - side) / 2 * ratio) / ratio;
    const qreal top = std::round((height() - side) / 2 * ratio) / ratio;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_darkColor);
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < count; ++column)
            if (m_code.isDark(row, column))
                painter->drawRect(
                    QRectF(left + column * module, top + row * module, module, module));
}

}  // namespace beamlet::ui
