import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// The theme's outlined button: accent label and a translucent accent border, corner radius 16.
ActionButton {
    id: control

    property string iconName
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    focusRingColor: toolkit.outlinedButtonForeground
    focusRingRadius: toolkit.outlinedButtonRadius
    padding: 8
    horizontalPadding: 14
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName.length > 0
            name: control.iconName
            size: 16
            color: control.toolkit.outlinedButtonForeground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.pixelSize: control.toolkit.outlinedButtonLabelSize
            font.bold: true
            font.letterSpacing: 0.5
            color: control.toolkit.outlinedButtonForeground
        }
    }

    background: Rectangle {
        implicitHeight: 36
        radius: control.toolkit.outlinedButtonRadius
        color: "transparent"
        border.width: control.toolkit.outlinedButtonBorderWidth
        border.color: control.toolkit.outlinedButtonBorder
        MaterialImpl.Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: control.pressed
            anchor: control
            active: control.down || control.visualFocus || control.hovered
            color: AppThemeController.withAlpha(control.toolkit.outlinedButtonForeground, 0.15)
        }
    }
}
