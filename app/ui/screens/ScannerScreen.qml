import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// Connect by address: on the desktop there is no camera, so the peer's address (or link) is
// typed. The screen answers the waiting question with the trimmed text; the back arrow leaves
// without an answer.
ScreenPage {
    id: screen

    required property PromptBroker prompts
    readonly property alias addressDialog: addressDialog

    title: "Scan / Connect"
    canGoBack: true
    onBackRequested: prompts.cancel()

    actions: [
        IconButton {
            iconName: "keyboard"
            tooltip: "Enter IP Manually"
            onClicked: addressDialog.open()
        }
    ]

    GlassCard {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 28
        width: Math.min(parent.width - 48, 460)
        backdrop: screen.backdrop
        contentPadding: 28
        contentItem: ColumnLayout {
            spacing: 16
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88
                implicitHeight: 88
                radius: 44
                color: AppThemeController.withAlpha(screen.theme.accent, 0.15)
                border.color: AppThemeController.withAlpha(screen.theme.accent, 0.4)
                Icon {
                    anchors.centerIn: parent
                    name: "laptop"
                    size: 48
                    color: screen.theme.accent
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Desktop Direct Connection"
                font.pixelSize: 18
                font.bold: true
                color: screen.theme.textPrimary
                Accessible.role: Accessible.Heading
            }
            Label {
                Layout.fillWidth: true
                text: "Camera QR scanning is not required on desktop.\nEnter the peer IP address directly to link."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: screen.theme.textSecondary
            }
            GlowButton {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "ENTER IP MANUALLY"
                iconName: "edit_note"
                onClicked: addressDialog.open()
            }
        }
    }

    TextEntryDialog {
        id: addressDialog
        title: "Enter Device IP"
        hint: "e.g. 192.168.1.5 or 10.66.124.32"
        confirmText: "CONNECT"
        confirmColor: screen.theme.accent
        // A blank text keeps the screen; anything else closes it with the trimmed text.
        onConfirmed: text => screen.prompts.answerConnectionText(text)
    }
}
