import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Beamlet.Ui

// This device's pairing link as a QR code, with its address; a pairing closes it. Its content
// is taken from the address the moment it opens.
AppDialog {
    id: dialog

    required property HomeScreenState homeState
    property string link
    property string endpoint

    title: "My QR Code"
    centeredTitle: true

    onAboutToShow: {
        link = homeState.connectionLink
        endpoint = homeState.hostAndPort
    }
    onClosed: homeState.isQrDialogOpen = false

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
            color: "white"
            border.width: 4
            border.color: "#FF00FF80"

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
                Material.accent: "#FF0F172A"
                Accessible.role: Accessible.Indicator
                Accessible.name: "Waiting for Wi-Fi..."
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: dialog.link.length > 0 ? "Online • Ready to Pair" : "Waiting for Wi-Fi..."
            color: "#FF00E676"
            font.pixelSize: 15
            font.bold: true
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.link.length > 0
            implicitWidth: address.implicitWidth + 28
            implicitHeight: address.implicitHeight + 14
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.35)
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
