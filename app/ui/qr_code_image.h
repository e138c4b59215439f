#pragma once

#include "core/qr_code.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace beamlet::ui {

// A QR code of `text` drawn on white: error-correction level L, the smallest symbol that holds
// the text, modules in `darkColor`. The code is centred inside `margin` with whole-pixel modules
// so it stays sharp; nothing is drawn but white while the text is empty.
class QrCodeImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor NOTIFY darkColorChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    // Modules per side; 0 while there is no code.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeImage(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor darkColor() const { return m_darkColor; }
    void setDarkColor(const QColor& color);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    int modules() const { return m_code.width(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();
    void darkColorChanged();
    void marginChanged();

private:
    QString m_text;
    QrCode m_code;
    QColor m_darkColor{0xFF0F172Au};
    qreal m_margin = 0;
};

}  // namespace beamlet::ui
