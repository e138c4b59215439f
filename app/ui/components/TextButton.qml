import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// A flat button: an optional icon and its label in one colour, a ripple when pressed. Dialogs'
// answers and the header's actions.
ActionButton {
    id: control

    property color color: AppThemeController.currentTheme.accentLight
    property string iconName
    property bool bold: true

    focusRingColor: color
    focusRingRadius: 12
    padding: 10
    horizontalPadding: 14
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName.length > 0
            name: control.iconName
            size: 18
            color: control.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.pixelSize: 14
            font.bold: control.bold
            font.letterSpacing: 0.8
            color: control.color
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 12
        color: "transparent"
        MaterialImpl.Ripple {
            anchors.fill: parent
            clipRadius: 12
            pressed: control.pressed
            anchor: control
            active: control.down || control.visualFocus || control.hovered
            color: AppThemeController.withAlpha(control.color, 0.15)
        }
    }
}
