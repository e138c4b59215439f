import QtQuick
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// One filter of the history: selected, it is filled with the accent colour and its label is
// bold on `selectedTextColor`. Screen readers hear a selectable button that says whether it is
// selected.
ActionButton {
    id: chip

    property bool selected: false
    property color selectedTextColor
    readonly property appThemeData theme: AppThemeController.currentTheme

    Accessible.checkable: true
    Accessible.checked: selected
    focusRingRadius: height / 2
    focusRingMargin: 3
    hoverEnabled: true
    padding: 8
    horizontalPadding: 16
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(36, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Text {
        text: chip.text
        font.pixelSize: 13
        font.bold: chip.selected
        color: chip.selected ? chip.selectedTextColor : chip.theme.textPrimary
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: chip.selected ? chip.theme.accent : AppThemeController.withAlpha(chip.theme.surface, 0.85)
        border.width: 1
        border.color: chip.selected ? chip.theme.accent : chip.theme.border
        MaterialImpl.Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: chip.pressed
            anchor: chip
            active: chip.down || chip.hovered
            color: AppThemeController.withAlpha(chip.theme.textPrimary, 0.12)
        }
    }
}
