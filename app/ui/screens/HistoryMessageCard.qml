import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// A received chat message or a clipboard synchronisation: its text, selectable, with the web
// and e-mail addresses in it as links; "Copy text" copies the whole text, "Open Link" opens a
// message that is an address. The card itself does nothing when pressed.
HistoryCard {
    id: card

    required property var entryId
    required property string title
    required property string linkedText
    required property string linkAddress
    required property string icon
    required property color iconColor

    signal copyRequested(var entryId)
    signal openLinkRequested(var entryId)
    signal linkActivated(string address)

    implicitHeight: layout.implicitHeight + 2 * padding

    RowLayout {
        id: layout
        width: parent.width
        spacing: 12
        HistoryKindIcon {
            Layout.alignment: Qt.AlignTop
            name: card.icon
            tint: card.iconColor
        }
        TextEdit {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: card.linkedText
            textFormat: TextEdit.RichText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
            color: card.theme.textPrimary
            selectionColor: AppThemeController.withAlpha(card.theme.accent, 0.4)
            selectedTextColor: card.theme.textPrimary
            activeFocusOnTab: false
            Accessible.role: Accessible.StaticText
            Accessible.name: card.title
            onLinkActivated: link => card.linkActivated(link)
            HoverHandler {
                enabled: parent.hoveredLink.length > 0
                cursorShape: Qt.PointingHandCursor
            }
        }
        IconButton {
            Layout.alignment: Qt.AlignTop
            iconName: "content_copy"
            tooltip: "Copy text"
            onClicked: card.copyRequested(card.entryId)
        }
        IconButton {
            Layout.alignment: Qt.AlignTop
            visible: card.linkAddress.length > 0
            iconName: "open_in_new"
            iconColor: card.theme.accent
            tooltip: "Open Link"
            onClicked: card.openLinkRequested(card.entryId)
        }
    }
}
