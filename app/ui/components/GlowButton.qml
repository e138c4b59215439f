import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// The large gradient button. Primary: a diagonal primary gradient with a glow and a white label.
// Secondary: a faint accent gradient with an accent border and an accentLight label. A "\n" in
// the text gives two centred lines. It has no disabled state.
ActionButton {
    id: control

    property bool secondary: false
    // A Material icon ligature shown before the label; none when empty.
    property string iconName
    property color iconColor: labelColor
    readonly property color labelColor: secondary ? theme.accentLight : theme.onFill
    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property real radius: 16

    padding: 16
    horizontalPadding: 20
    focusRingColor: labelColor
    focusRingRadius: radius + 3
    focusRingMargin: 3
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName.length > 0
                name: control.iconName
                size: 20
                color: control.iconColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 14
                font.bold: true
                font.letterSpacing: 0.5
                color: control.labelColor
            }
        }
    }

    background: Item {
        implicitHeight: 52

        // Primary: a primary-coloured glow at 35 %, 5 px down.
        MaterialImpl.RectangularGlow {
            visible: !control.secondary
            anchors.fill: parent
            anchors.topMargin: 5
            anchors.bottomMargin: -5
            glowRadius: 10
            spread: 0
            color: AppThemeController.withAlpha(control.theme.primary, 0.35)
            cornerRadius: control.radius + glowRadius
        }
        // Primary: the fill runs from `primary` at the top left to `primaryDark` at the bottom
        // right.
        ShaderEffect {
            visible: !control.secondary
            anchors.fill: parent
            property size pixelSize: Qt.size(width, height)
            property real corner: Math.min(control.radius, width / 2, height / 2)
            property color startColor: control.theme.primary
            property color endColor: control.theme.primaryDark
            fragmentShader: "qrc:/qt/qml/Beamlet/Ui/shaders/rounded_gradient.frag.qsb"
        }
        Rectangle {
            visible: control.secondary
            anchors.fill: parent
            radius: control.radius
            border.width: 1.2
            border.color: AppThemeController.withAlpha(control.theme.accent, 0.5)
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: AppThemeController.withAlpha(control.theme.accent, 0.25)
                }
                GradientStop {
                    position: 1
                    color: AppThemeController.withAlpha(control.theme.accent, 0.12)
                }
            }
        }
        MaterialImpl.Ripple {
            anchors.fill: parent
            clipRadius: control.radius
            pressed: control.pressed
            anchor: control
            active: control.down || control.visualFocus || control.hovered
            color: control.Material.rippleColor
        }
    }
}
