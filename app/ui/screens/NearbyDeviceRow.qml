import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// One copy of the program heard on the local network: its name, kind and address, and the way
// to connect to it, which asks the other side's consent as a typed address does.
FlatCard {
    id: row

    required property string deviceId
    required property string name
    required property string kind
    required property string address
    readonly property bool headless: kind === "headless"

    signal connectRequested()

    contentPadding: 12
    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: 19
            color: AppThemeController.withAlpha(row.theme.accent, 0.18)
            Icon {
                anchors.centerIn: parent
                name: row.headless ? "dns" : "laptop"
                size: 20
                color: row.theme.accentLight
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: row.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.bold: true
                    color: row.theme.textPrimary
                }
                Badge {
                    text: row.headless ? "Headless" : "Desktop"
                    textColor: row.theme.accentLight
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Label {
                text: row.address
                font.pixelSize: 12
                color: row.theme.textSecondary
            }
        }
        TextButton {
            text: "CONNECT"
            accessibleName: "Connect to " + row.name
            iconName: "link"
            color: row.theme.accentLight
            onClicked: row.connectRequested()
        }
    }
}
