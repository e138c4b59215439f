import QtQuick
import QtQuick.Controls
import Beamlet.Ui

// A small rounded label: a count, a kind, a state. Read by screen readers as its text.
Rectangle {
    id: badge

    property alias text: label.text
    property color textColor: AppThemeController.currentTheme.accentLight
    property alias font: label.font
    // A Material icon before the text; none when empty.
    property string iconName
    property real horizontalPadding: 8
    property real verticalPadding: 3

    implicitWidth: content.implicitWidth + 2 * horizontalPadding
    implicitHeight: content.implicitHeight + 2 * verticalPadding
    radius: height / 2
    color: AppThemeController.withAlpha(textColor, 0.15)
    border.width: 1
    border.color: AppThemeController.withAlpha(textColor, 0.4)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.iconName.length > 0
            name: badge.iconName
            size: label.font.pixelSize + 2
            color: badge.textColor
        }
        Label {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.5
            color: badge.textColor
        }
    }
}
