import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// A received or sent file: its kind icon, its name on at most two lines, whether it came or went
// and its size, and its actions. An app package installs; any other file prints or opens.
HistoryCard {
    id: card

    required property var entryId
    required property string title
    required property string icon
    required property color iconColor
    required property string subtitleText
    required property string directionIcon
    required property color directionColor
    required property bool isApk
    required property bool canInstall
    required property bool accentBorder
    property var colors: ({})

    signal activated(var entryId)
    signal printRequested(var entryId)
    signal openRequested(var entryId)
    signal installRequested(var entryId)

    tappable: true
    accessibleName: title
    borderColor: accentBorder ? AppThemeController.withAlpha(theme.accent, 0.3) : theme.border
    implicitHeight: layout.implicitHeight + 2 * padding
    onTapped: card.activated(card.entryId)

    RowLayout {
        id: layout
        width: parent.width
        spacing: 12
        HistoryKindIcon {
            name: card.icon
            tint: card.iconColor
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
                    text: card.subtitleText
                    font.pixelSize: 12
                    color: card.theme.textSecondary
                }
            }
        }
        ActionButton {
            id: install
            visible: card.isApk
            enabled: card.canInstall
            text: "INSTALL"
            hoverEnabled: true
            focusRingRadius: 10
            focusRingMargin: 2
            padding: 8
            horizontalPadding: 12
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            opacity: enabled ? 1 : 0.45
            contentItem: Row {
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "install_mobile"
                    size: 16
                    color: card.colors.onAccent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: install.text
                    font.pixelSize: 12
                    font.bold: true
                    color: card.colors.onAccent
                }
            }
            background: Rectangle {
                radius: 10
                color: install.down ? Qt.darker(card.theme.accent, 1.2) : card.theme.accent
            }
            onClicked: card.installRequested(card.entryId)
        }
        IconButton {
            visible: !card.isApk
            iconName: "print"
            iconColor: card.colors.print
            tooltip: "Print File"
            onClicked: card.printRequested(card.entryId)
        }
        IconButton {
            visible: !card.isApk
            iconName: "open_in_new"
            iconColor: card.theme.textPrimary
            tooltip: "Open File"
            onClicked: card.openRequested(card.entryId)
        }
    }
}
