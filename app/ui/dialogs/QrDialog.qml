import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Beamlet.Ui

// This device's pairing link as a QR code, with its address; a pairing closes it. It follows
// the address while open: opened offline, it shows the code as soon as an address appears.
AppDialog {
    id: dialog

    required property HomeScreenState homeState
    readonly property string link: homeState.connectionLink
    readonly property string endpoint: homeState.hostAndPort

    title: "My QR Code"
    centeredTitle: true

    onClosed: homeState.qrDialogClosed()

    Connections {
        target: dialog.homeState
        function onCloseTopDialogRequested() {
            dialog.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 200 + 2 * 20
            implicitHeight: 200 + 2 * 20
            radius: 20
            color: dialog.theme.qrPaper
            border.width: 4
            border.color: dialog.theme.qrFrame

            QrCodeImage {
                anchors.centerIn: parent
                width: 200
                height: 200
                visible: dialog.link.length > 0
                text: dialog.link
                Accessible.role: Accessible.Graphic
                Accessible.name: "QR code: " + text
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: dialog.link.length === 0
                running: visible && dialog.visible
                Material.accent: dialog.theme.qrInk
                Accessible.role: Accessible.Indicator
                Accessible.name: "Waiting for Wi-Fi..."
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: dialog.link.length > 0 ? "Online • Ready to Pair" : "Waiting for Wi-Fi..."
            color: dialog.theme.success
            font.pixelSize: 15
            font.bold: true
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.link.length > 0
            implicitWidth: address.implicitWidth + 28
            implicitHeight: address.implicitHeight + 14
            radius: 10
            color: AppThemeController.withAlpha(dialog.theme.shade, 0.35)
            border.color: dialog.theme.border
            Label {
                id: address
                anchors.centerIn: parent
                text: "IP: " + dialog.endpoint
                font.family: "monospace"
                font.pixelSize: 14
                color: dialog.theme.textPrimary
            }
        }
    }

    buttons: [
        TextButton {
            text: "CLOSE"
            onClicked: dialog.close()
        }
    ]
}
