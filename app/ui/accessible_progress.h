#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace beamlet::ui {

// A progress bar's value for screen readers: `value` between `from` and `to`, read through the
// accessibility value interface (current, lowest, highest), and announced when it changes. Qt
// Quick's own progress bar exposes no value in Qt 6.4, so the bars are drawn inside this item.
// Like every accessible item it needs `Accessible.role` (ProgressBar) and `Accessible.name` set
// in QML, which place it in the accessibility tree.
class AccessibleProgress : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal from READ from WRITE setFrom NOTIFY rangeChanged)
    Q_PROPERTY(qreal to READ to WRITE setTo NOTIFY rangeChanged)
    // Kept within the range.
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged)
    // How far along the range the value is, 0 to 1: the filled share of the bar.
    Q_PROPERTY(qreal position READ position NOTIFY positionChanged)

public:
    explicit AccessibleProgress(QQuickItem* parent = nullptr);

    qreal from() const { return m_from; }
    void setFrom(qreal from);
    qreal to() const { return m_to; }
    void setTo(qreal to);
    qreal value() const;
    void setValue(qreal value);
    qreal position() const;

Q_SIGNALS:
    void rangeChanged();
    void valueChanged();
    void positionChanged();

private:
    void changed(qreal oldValue, qreal oldPosition);

    qreal m_from = 0;
    qreal m_to = 1;
    // As set; value() keeps it within the range, so a later range change does not lose it.
    qreal m_value = 0;
};

}  // namespace beamlet::ui
