/*
 * Gives a Qt Quick item a range and value that assistive tools can read. Qt asks the installed
 * factory for an interface, which reads the item live and caches nothing. The setters record the
 * effective value and position before a change and pass them to changed(), which signals and
 * announces only what really moved.
 */
#include "ui/accessible_progress.h"

#include <QAccessibleObject>
#include <QQuickWindow>

#include <algorithm>

namespace beamlet::ui {

namespace {

// What a screen reader sees of an AccessibleProgress: a read-only progress bar with a value.
class ProgressInterface : public QAccessibleObject, public QAccessibleValueInterface {
public:
    explicit ProgressInterface(AccessibleProgress* item) : QAccessibleObject(item) {}

    // The cast is unchecked and relies on progressInterfaceFor() building this class only for an
    // AccessibleProgress. Once the item is destroyed object() is null, so the other methods need a
    // valid interface.
    AccessibleProgress* progress() const { return static_cast<AccessibleProgress*>(object()); }

    QWindow* window() const override { return progress()->window(); }

    // The nearest enclosing item that lists this one among its accessible children, as Qt
    // Quick's own items find theirs.
    QAccessibleInterface* parent() const override {
        QQuickWindow* window = progress()->window();
        for (QQuickItem* item = progress()->parentItem(); item; item = item->parentItem()) {
            // The content item stands for the window itself, so the walk ends there with the
            // window's interface.
            if (window && item == window->contentItem())
                return QAccessible::queryAccessibleInterface(window);
            QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(item);
            if (candidate && candidate->indexOfChild(this) >= 0) return candidate;
        }
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::Role role() const override { return QAccessible::ProgressBar; }

    QAccessible::State state() const override {
        QAccessible::State state;
        // isVisible() already accounts for hidden ancestors, while opacity() is the item's own
        // only.
        state.invisible = !progress()->isVisible() || progress()->opacity() <= 0;
        state.readOnly = true;
        return state;
    }

    // Name and description are the ones QML gives through the Accessible attached object.
    QString text(QAccessible::Text kind) const override {
        const char* property = kind == QAccessible::Name          ? "name"
                               : kind == QAccessible::Description ? "description"
                                                                  : nullptr;
        if (!property) return {};
        // The attached object is a child of the item and its class is private to Qt Quick, hence
        // the search by class name. Without one the text is empty.
        for (QObject* child : progress()->children())
            if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
                return child->property(property).toString();
        return {};
    }

    QRect rect() const override {
        const AccessibleProgress* item = progress();
        if (!item->window()) return {};
        // Scene coordinates are relative to the window: an item at (10, 20) in a window whose
        // content starts at (300, 200) on screen is reported at (310, 220).
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The explicit cast matters: the value interface is a second base at another address,
        // which a plain `this` turned into void* would miss.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QVariant currentValue() const override { return progress()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return progress()->to(); }
    QVariant minimumValue() const override { return progress()->from(); }
    QVariant minimumStepSize() const override { return 0.0; }
};

// Qt calls factories with the object's class name and then its base classes' names, so a type
// derived in QML still gets here. Null lets Qt look further.
QAccessibleInterface* progressInterfaceFor(const QString& className, QObject* object) {
    if (className != QLatin1String(AccessibleProgress::staticMetaObject.className()))
        return nullptr;
    auto* item = qobject_cast<AccessibleProgress*>(object);
    return item ? new ProgressInterface(item) : nullptr;
}

}  // namespace

AccessibleProgress::AccessibleProgress(QQuickItem* parent) : QQuickItem(parent) {
    // A static's initializer runs once, so the factory is installed with the first item only.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(progressInterfaceFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void AccessibleProgress::setFrom(qreal from) {
    if (from == m_from) return;
    // Both are computed from the fields, so they must be read before the assignment. With a value
    // of 5 in 0 to 10, setting `from` to 6 moves the value to 6 and the position from 0.5 to 0.
    const qreal oldValue = value();
    const qreal oldPosition = position();
    m_from = from;
    Q_EMIT rangeChanged();
    changed(oldValue, oldPosition);
}

void AccessibleProgress::setTo(qreal to) {
    if (to == m_to) return;
    const qreal oldValue = value();
    const qreal oldPosition = position();
    m_to = to;
    Q_EMIT rangeChanged();
    changed(oldValue, oldPosition);
}

qreal AccessibleProgress::value() const {
    // std::clamp needs its bounds in order, and `from` may be greater than `to`.
    return std::clamp(m_value, std::min(m_from, m_to), std::max(m_from, m_to));
}

void AccessibleProgress::setValue(qreal value) {
    if (value == m_value) return;
    const qreal oldValue = this->value();
    const qreal oldPosition = position();
    m_value = value;
    changed(oldValue, oldPosition);
}

qreal AccessibleProgress::position() const {
    // An empty range would divide zero by zero. A reversed one works: 7.5 in 10 to 0 gives -2.5 /
    // -10 = 0.25.
    if (m_to == m_from) return 0;
    return (value() - m_from) / (m_to - m_from);
}

void AccessibleProgress::changed(qreal oldValue, qreal oldPosition) {
    // Setting 15 after 12 in a range of 0 to 10 stays at 10 and signals nothing.
    if (value() != oldValue) {
        Q_EMIT valueChanged();
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, value());
            QAccessible::updateAccessibility(&event);
        }
    }
    // Checked separately, since a range change can move the position alone: 5 of 10 becoming 5 of
    // 20 goes from 0.5 to 0.25.
    if (position() != oldPosition) Q_EMIT positionChanged();
}

}  // namespace beamlet::ui
