#pragma once

#include <QAccessible>
#include <QString>

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace beamlet::test {

// Finds a control the way a screen reader does: walks the accessibility tree from the window's
// root and matches role and name. Invisible controls are skipped. Null when there is none.
QAccessibleInterface* findAccessible(QWindow* window, QAccessible::Role role, const QString& name);

// Whether a screen reader walking the window's tree meets `object`.
bool inAccessibleTree(QWindow* window, const QObject* object);

// Presses the control through its accessibility action, as a screen reader's "activate" does.
// False when it offers no press action.
bool pressAccessible(QAccessibleInterface* control);

// The tree as indented "role 'name'" lines, for failure messages.
QString describeAccessibleTree(QWindow* window);

// Presses Tab until the keyboard focus is on `item`, as a keyboard user reaches a control.
// False when a whole round of the focus chain never reaches it.
bool tabTo(QQuickWindow* window, QQuickItem* item);

// Types the text, key by key, into whatever has the keyboard focus.
void typeText(QWindow* window, const QString& text);

}  // namespace beamlet::test
