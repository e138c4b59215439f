import QtQuick
import Beamlet.Ui

// A flat card of the history list: the theme's surface with a border, its `content` on top.
// With `tappable` the whole card is one button announced as `accessibleName` (the card's own
// buttons keep their clicks); without it the card ignores the pointer. Flat, not glass: the list
// repeats it many times and scrolls.
Item {
    id: card

    property bool tappable: false
    property string accessibleName
    property color borderColor: theme.border
    property real radius: 16
    property real padding: 14
    default property alias content: holder.data
    readonly property appThemeData theme: AppThemeController.currentTheme

    signal tapped()

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: AppThemeController.withAlpha(card.theme.surface, 0.85)
        border.width: 1
        border.color: card.borderColor
    }

    ActionButton {
        id: tapTarget
        anchors.fill: parent
        visible: card.tappable
        hoverEnabled: true
        accessibleName: card.accessibleName
        focusRingRadius: card.radius
        contentItem: null
        background: Rectangle {
            radius: card.radius
            color: AppThemeController.withAlpha(card.theme.textPrimary,
                                                tapTarget.down ? 0.10 : tapTarget.hovered ? 0.05 : 0)
        }
        onClicked: card.tapped()
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
