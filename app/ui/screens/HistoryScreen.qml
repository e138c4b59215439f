import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// What was sent and received, newest first, as a plain list for now.
ScreenPage {
    id: screen

    required property HistoryList history

    title: "Transfer History"
    canGoBack: true

    GlassCard {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: screen.history.entries.length === 0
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

    ListView {
        anchors.fill: parent
        anchors.topMargin: 56 + 16
        visible: screen.history.entries.length > 0
        model: screen.history.displayTexts
        spacing: 10
        clip: true
        delegate: GlassCard {
            required property string modelData
            x: (ListView.view.width - width) / 2
            width: Math.min(ListView.view.width - 48, 640)
            backdrop: screen.backdrop
            contentPadding: 14
            contentItem: Label {
                text: modelData
                wrapMode: Text.Wrap
                color: screen.theme.textPrimary
            }
        }
    }
}
