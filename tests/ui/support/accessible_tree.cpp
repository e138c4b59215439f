/*
 * Finds and presses controls through a window's accessibility tree, the way a screen reader
 * reaches them. Both searches and the text dump share one depth-first walk and differ only in the
 * visitor they pass to it. Moving the focus and typing bypass the tree and send key events to the
 * window.
 */
#include "accessible_tree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace beamlet::test {

namespace {

void walk(QAccessibleInterface* node, int depth,
          const std::function<bool(QAccessibleInterface*, int)>& visit) {
    // An invisible node hides its whole subtree, so controls on hidden screens are not found.
    if (!node || !node->isValid() || node->state().invisible) return;
    // False from the visitor skips only this node's children; its siblings are still visited.
    if (!visit(node, depth)) return;
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1, visit);
}

QString roleName(QAccessible::Role role) {
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}

}  // namespace

QAccessibleInterface* findAccessible(QWindow* window, QAccessible::Role role, const QString& name) {
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(window), 0, [&](QAccessibleInterface* node, int) {
        // Keeps the first match, as the walk still reaches siblings after it.
        if (found) return false;
        if (node->role() == role && node->text(QAccessible::Name) == name) found = node;
        return !found;
    });
    return found;
}

bool inAccessibleTree(QWindow* window, const QObject* object) {
    bool found = false;
    walk(QAccessible::queryAccessibleInterface(window), 0, [&](QAccessibleInterface* node, int) {
        found = found || node->object() == object;
        return !found;
    });
    return found;
}

bool pressAccessible(QAccessibleInterface* control) {
    QAccessibleActionInterface* actions = control ? control->actionInterface() : nullptr;
    // Refuses a null control too, so a failed search can be passed straight in.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

QString describeAccessibleTree(QWindow* window) {
    QString text;
    walk(QAccessible::queryAccessibleInterface(window), 0,
         [&](QAccessibleInterface* node, int depth) {
             text += QString(depth * 2, QLatin1Char(' ')) + roleName(node->role()) +
                     QStringLiteral(" '") + node->text(QAccessible::Name) + QStringLiteral("'\n");
             return true;
         });
    return text;
}

// Presses Tab at most 200 times.
bool tabTo(QQuickWindow* window, QQuickItem* item) {
    QQuickItem* first = nullptr;
    for (int step = 0; step < 200; ++step) {
        if (window->activeFocusItem() == item) return true;
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* now = window->activeFocusItem();
        // Back at the first stop means a full circle without the item. `first` starts as null, so
        // a first Tab that focuses nothing ends the search too.
        if (now == first) return false;
        if (!first) first = now;
    }
    return false;
}

void typeText(QWindow* window, const QString& text) {
    // One key click per character, so the text is limited to Latin-1.
    for (const QChar character : text) QTest::keyClick(window, character.toLatin1());
}

}  // namespace beamlet::test
