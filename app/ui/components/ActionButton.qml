import QtQuick
import QtQuick.Templates as T
import Beamlet.Ui

// The base of every pressable control. Screen readers hear a button named `accessibleName` (its
// text unless set) and press it through their press action; the keyboard presses it with Space,
// Return or Enter. Either works only while the control is enabled, and a held key's repeats do
// nothing: holding Enter must not start one action per repeat. A checkable one toggles as a
// click does. Keyboard focus shows as a ring `focusRingMargin` outside the control's edge.
T.Button {
    id: control

    property string accessibleName: text
    property color focusRingColor: AppThemeController.currentTheme.accentLight
    property real focusRingRadius: 0
    property real focusRingMargin: 0

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()
    Keys.onReturnPressed: event => control.activateFromKey(event)
    Keys.onEnterPressed: event => control.activateFromKey(event)

    // What a click does, for the other ways of pressing.
    function activate() {
        if (!enabled)
            return
        if (checkable) {
            toggle()
            toggled()
        }
        clicked()
    }

    function activateFromKey(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            activate()
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: control.leftInset - control.focusRingMargin
        anchors.rightMargin: control.rightInset - control.focusRingMargin
        anchors.topMargin: control.topInset - control.focusRingMargin
        anchors.bottomMargin: control.bottomInset - control.focusRingMargin
        z: 1
        visible: control.visualFocus
        radius: control.focusRingRadius
        color: "transparent"
        border.width: 2
        border.color: control.focusRingColor
    }
}
