import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Beamlet.Ui

// The floating message at the bottom of the window: the feed's text on its colour, a small
// picture before it, and at most one action. The feed decides what shows and for how long.
Item {
    id: bar

    required property NotificationFeed feed
    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property bool shown: feed.visible

    implicitHeight: box.height
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 150 }
    }

    Rectangle {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: bar.shown ? 0 : -12
        Behavior on anchors.bottomMargin {
            NumberAnimation { duration: 150 }
        }
        width: Math.min(bar.width, 640)
        height: Math.max(52, row.implicitHeight + 20)
        radius: 12
        color: bar.feed.background
        border.width: 1
        border.color: AppThemeController.withAlpha(bar.theme.highlight, 0.08)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: bar.feed.text

        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.feed.icon === NotificationFeed.Busy
                running: true  // it turns only while it is visible
                implicitWidth: 22
                implicitHeight: 22
                padding: 0
                Material.accent: bar.theme.onFill
                Accessible.ignored: true
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.feed.icon === NotificationFeed.Check
                         || bar.feed.icon === NotificationFeed.Sync
                name: bar.feed.icon === NotificationFeed.Check ? "check_circle" : "sync"
                size: 22
                color: bar.theme.onFill
            }
            Label {
                id: message
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - x - (action.visible ? action.width + row.spacing : 0)
                text: bar.feed.text
                color: bar.theme.onFill
                font.pixelSize: 14
                wrapMode: bar.feed.icon === NotificationFeed.Sync ? Text.NoWrap : Text.Wrap
                maximumLineCount: bar.feed.icon === NotificationFeed.Sync ? 1 : 3
                elide: Text.ElideRight
            }
            TextButton {
                id: action
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.feed.actionLabel.length > 0
                text: bar.feed.actionLabel
                color: bar.theme.accentLight
                onClicked: bar.feed.triggerAction()
            }
        }
    }
}
