import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// One connected device: its kind, name and state, and what can be sent to it.
FlatCard {
    id: card

    required property string name
    required property string ip
    required property bool isPc
    readonly property color kindColor: isPc ? theme.accentLight : theme.primary
    readonly property color kindTint: AppThemeController.withAlpha(isPc ? theme.accent : theme.primary,
                                                                  0.18)

    signal renameRequested()
    signal chatRequested()
    signal fileRequested()
    signal folderRequested()

    contentPadding: 16
    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                color: card.kindTint
                Icon {
                    anchors.centerIn: parent
                    name: card.isPc ? "laptop" : "smartphone"
                    size: 24
                    color: card.kindColor
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        Layout.maximumWidth: implicitWidth
                        text: card.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 16
                        font.bold: true
                        color: card.theme.textPrimary
                    }
                    Badge {
                        text: card.isPc ? "PC" : "Mobile"
                        textColor: card.kindColor
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    spacing: 6
                    Rectangle {
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: card.theme.accent
                    }
                    Label {
                        text: "Connected • Direct P2P"
                        font.pixelSize: 12
                        color: card.theme.textSecondary
                    }
                }
            }
            IconButton {
                iconName: "edit"
                iconColor: card.theme.textSecondary
                tooltip: "Rename"
                onClicked: card.renameRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: card.theme.border
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: actions.implicitHeight
            Flow {
                id: actions
                readonly property real naturalWidth: chat.implicitWidth + file.implicitWidth
                                                     + folder.implicitWidth + 2 * spacing
                anchors.right: parent.right
                width: Math.min(parent.width, naturalWidth)
                spacing: 10
                OutlinedButton {
                    id: chat
                    text: "CHAT"
                    iconName: "chat"
                    onClicked: card.chatRequested()
                }
                OutlinedButton {
                    id: file
                    text: "FILE"
                    iconName: "insert_drive_file"
                    onClicked: card.fileRequested()
                }
                OutlinedButton {
                    id: folder
                    text: "FOLDER"
                    iconName: "folder"
                    onClicked: card.folderRequested()
                }
            }
        }
    }
}
