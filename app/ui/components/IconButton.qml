import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// A round icon button; its tooltip is what it is called, on screen and for screen readers. Drawn
// as the toolkit's tool button: a ripple over the icon when pressed, hovered or focused.
ActionButton {
    id: control

    property string iconName
    property color iconColor: AppThemeController.currentTheme.textPrimary
    property string tooltip

    accessibleName: tooltip
    // The ripple marks keyboard focus, as on every tool button.
    focusRingColor: "transparent"
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 6

    contentItem: Icon {
        name: control.iconName
        color: control.iconColor
    }
    background: MaterialImpl.Ripple {
        implicitWidth: control.Material.touchTarget
        implicitHeight: control.Material.touchTarget

        readonly property bool square: control.contentItem.width <= control.contentItem.height

        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        clip: !square
        width: square ? parent.height / 2 : parent.width
        height: square ? parent.height / 2 : parent.height
        pressed: control.pressed
        anchor: control
        active: control.enabled && (control.down || control.visualFocus || control.hovered)
        color: control.Material.rippleColor
    }
    ToolTip.text: tooltip
    ToolTip.visible: tooltip.length > 0 && (hovered || visualFocus)
    ToolTip.delay: 500
}
