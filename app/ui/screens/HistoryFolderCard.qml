import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// A received or sent folder: pressing the card or "Open Folder" opens it in the file browser.
HistoryCard {
    id: card

    required property var entryId
    required property string title
    required property string subtitle
    required property string directionIcon
    required property color directionColor
    property var colors: ({})

    signal openRequested(var entryId)

    tappable: true
    accessibleName: title
    implicitHeight: layout.implicitHeight + 2 * padding
    onTapped: card.openRequested(card.entryId)

    RowLayout {
        id: layout
        width: parent.width
        spacing: 12
        HistoryKindIcon {
            name: "folder"
            tint: card.colors.folder
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                Layout.fillWidth: true
                text: card.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: card.theme.textPrimary
            }
            RowLayout {
                spacing: 4
                Icon {
                    name: card.directionIcon
                    size: 14
                    color: card.directionColor
                }
                Label {
                    text: card.subtitle
                    font.pixelSize: 12
                    color: card.theme.textSecondary
                }
            }
        }
        IconButton {
            iconName: "folder_open"
            iconColor: card.colors.folder
            tooltip: "Open Folder"
            onClicked: card.openRequested(card.entryId)
        }
    }
}
