import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Beamlet.Ui

// Everything sent and received, grouped and filtered: the filter chips, then one scrolling list
// of section headers, rows of media tiles and cards. The rows, their texts and colours come from
// the history screen's state, made for this screen when it opens and gone when it closes.
ScreenPage {
    id: screen

    required property HomeScreenState homeState
    readonly property HistoryScreenState historyState: homeState.makeHistoryScreenState(screen)
    readonly property HistoryModel rows: historyState.model
    readonly property var colors: rows.colors
    // The widest a media tile grows before the grid takes another column.
    property real maxTileSize: 190
    readonly property real listWidth: Math.min(width - 32, 960)

    title: "Transfer History"
    canGoBack: true

    actions: IconButton {
        iconName: "delete_sweep"
        iconColor: screen.colors.danger
        tooltip: "Clear History"
        onClicked: clearDialog.open()
    }

    Binding {
        target: screen.rows
        property: "primaryColor"
        value: screen.theme.primary
    }
    Binding {
        target: screen.rows
        property: "accentColor"
        value: screen.theme.accent
    }
    Binding {
        target: screen.rows
        property: "columns"
        value: Math.max(1, Math.ceil((screen.listWidth + 10) / (screen.maxTileSize + 10)))
    }

    // Nothing recorded yet.
    GlassCard {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: screen.rows.historyEmpty
        backdrop: screen.backdrop
        contentPadding: 28
        contentItem: ColumnLayout {
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 72
                implicitHeight: 72
                radius: 36
                color: AppThemeController.withAlpha(screen.theme.primary, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: "history"
                    size: 36
                    color: screen.theme.primary
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No Transfers Yet"
                font.pixelSize: 18
                font.bold: true
                color: screen.theme.textPrimary
            }
            Label {
                Layout.fillWidth: true
                text: "Transferred files, photos, folders, and shared clipboard text will show up here."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: screen.theme.textSecondary
            }
        }
    }

    // The filters, scrolling sideways when they do not fit.
    Flickable {
        id: chips
        visible: !screen.rows.historyEmpty
        x: (parent.width - screen.listWidth) / 2
        y: screen.barHeight + 12
        width: screen.listWidth
        height: chipRow.height + 8
        contentWidth: chipRow.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Accessible.role: Accessible.Grouping
        Accessible.name: "Filter"

        Row {
            id: chipRow
            y: 4
            spacing: 8
            Repeater {
                model: [
                    { filter: HistoryModel.All, text: screen.rows.allChipText },
                    { filter: HistoryModel.Media, text: screen.rows.mediaChipText },
                    { filter: HistoryModel.Documents, text: screen.rows.documentsChipText },
                    { filter: HistoryModel.Folders, text: screen.rows.foldersChipText }
                ]
                HistoryFilterChip {
                    required property var modelData
                    text: modelData.text
                    selected: screen.rows.filter === modelData.filter
                    selectedTextColor: screen.colors.onAccent
                    onClicked: screen.rows.filter = modelData.filter
                }
            }
        }
    }

    // What the current filter shows when its group is empty.
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: list.verticalCenter
        visible: !screen.rows.historyEmpty && screen.rows.emptyText.length > 0
        text: screen.rows.emptyText
        font.pixelSize: 15
        color: screen.theme.textSecondary
    }

    ListView {
        id: list
        objectName: "historyList"
        visible: !screen.rows.historyEmpty
        x: chips.x
        y: chips.y + chips.height + 8
        width: screen.listWidth
        height: parent.height - y
        bottomMargin: 24
        spacing: 10
        clip: true
        // Tiles just outside the view are decoded before they scroll in.
        cacheBuffer: 600
        model: screen.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            parent: list.parent
            anchors.top: list.top
            anchors.bottom: list.bottom
            anchors.left: list.right
            anchors.leftMargin: 4
        }

        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: HistoryModel.SectionHeader
                HistorySectionHeader {
                    width: ListView.view.width
                }
            }
            DelegateChoice {
                roleValue: HistoryModel.MediaRow
                HistoryMediaRow {
                    width: ListView.view.width
                    columns: screen.rows.columns
                    colors: screen.colors
                    onOpenRequested: entryId => screen.historyState.openEntry(entryId)
                    onPrintRequested: entryId => screen.historyState.printEntry(entryId)
                }
            }
            DelegateChoice {
                roleValue: HistoryModel.DocumentCard
                HistoryDocumentCard {
                    width: ListView.view.width
                    colors: screen.colors
                    onActivated: entryId => screen.historyState.activateEntry(entryId)
                    onPrintRequested: entryId => screen.historyState.printEntry(entryId)
                    onOpenRequested: entryId => screen.historyState.openEntry(entryId)
                    onInstallRequested: entryId => screen.historyState.installEntry(entryId)
                }
            }
            DelegateChoice {
                roleValue: HistoryModel.FolderCard
                HistoryFolderCard {
                    width: ListView.view.width
                    colors: screen.colors
                    onOpenRequested: entryId => screen.historyState.openEntry(entryId)
                }
            }
            DelegateChoice {
                roleValue: HistoryModel.MessageCard
                HistoryMessageCard {
                    width: ListView.view.width
                    onCopyRequested: entryId => screen.historyState.copyEntryText(entryId)
                    onOpenLinkRequested: entryId => screen.historyState.openEntryLink(entryId)
                    onLinkActivated: address => screen.historyState.openLinkAddress(address)
                }
            }
        }
    }

    // A control reached with Tab scrolls into view.
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (!item || !screen.isInside(item, list.contentItem))
                return
            const top = item.mapToItem(list.contentItem, 0, 0).y
            const bottom = top + item.height
            if (top - 8 < list.contentY)
                list.contentY = top - 8
            else if (bottom + 8 > list.contentY + list.height)
                list.contentY = bottom + 8 - list.height
        }
    }

    ClearHistoryDialog {
        id: clearDialog
        clearColor: screen.colors.danger
        onClearConfirmed: screen.historyState.clearHistory()
    }
}
