import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// A translucent card with a border and a soft shadow, for rows that repeat in a list. The
// content is `contentItem`; `contentPadding` is the space inside the border and `margins` the
// space outside it. With `tappable` the whole card, margins included, is one button that emits
// tapped() and is announced as `accessibleName`; without it the card ignores the pointer.
// `underlay` is drawn under the card's fill, in its shape: GlassCard puts its blur there.
T.Control {
    id: root

    property real margins: 0
    property real contentPadding: 16
    property real radius: 20
    property color borderColor: theme.border
    property real borderWidth: 1
    property bool tappable: false
    property string accessibleName
    property Item underlay: null
    readonly property appThemeData theme: AppThemeController.currentTheme

    signal tapped()

    leftInset: margins
    rightInset: margins
    topInset: margins
    bottomInset: margins
    padding: margins + contentPadding
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    background: Item {
        id: box

        // Shadow: black at 25 %, 8 px down.
        MaterialImpl.RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            glowRadius: 14
            spread: 0
            color: AppThemeController.withAlpha(root.theme.shade, 0.25)
            cornerRadius: root.radius + glowRadius
        }

        Item {
            anchors.fill: parent
            children: root.underlay ? [root.underlay] : []
        }

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: AppThemeController.withAlpha(root.theme.surface, 0.75)
            border.color: root.borderColor
            border.width: root.borderWidth
        }

        MaterialImpl.Ripple {
            anchors.fill: parent
            visible: root.tappable
            clipRadius: root.radius
            pressed: tapTarget.pressed
            anchor: tapTarget
            active: tapTarget.down || tapTarget.visualFocus || tapTarget.hovered
            // Fainter than the stock ripple, which would grey the glass out.
            color: AppThemeController.withAlpha(root.theme.textPrimary, 0.10)
        }
    }

    // Below the content, so the content's own controls keep their clicks.
    ActionButton {
        id: tapTarget
        z: -0.5
        anchors.fill: parent
        visible: root.tappable
        hoverEnabled: true
        accessibleName: root.accessibleName
        // The ring lies on the card's border.
        leftInset: root.margins
        rightInset: root.margins
        topInset: root.margins
        bottomInset: root.margins
        focusRingRadius: root.radius
        focusRingColor: root.theme.accentLight
        background: null
        contentItem: null
        onClicked: root.tapped()
    }
}
