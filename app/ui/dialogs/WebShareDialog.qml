import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// The address a browser on another device opens to use this device's share page, as text and
// as a QR code, with a button that copies it.
AppDialog {
    id: dialog

    required property HomeScreenState homeState
    property string address

    title: "Web Share Mode"
    iconName: "language"

    contentItem: ColumnLayout {
        spacing: 16

        Label {
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            Layout.alignment: Qt.AlignHCenter
            text: "Share with iPhone, iPad, Mac or any PC without installing the app!"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: dialog.theme.textSecondary
            font.pixelSize: 14
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 180 + 2 * 12
            implicitHeight: 180 + 2 * 12
            radius: 16
            color: dialog.theme.qrPaper
            QrCodeImage {
                anchors.centerIn: parent
                width: 180
                height: 180
                text: dialog.address
                Accessible.role: Accessible.Graphic
                Accessible.name: "QR code: " + text
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitWidth: 340
            implicitHeight: 52
            radius: 12
            color: AppThemeController.withAlpha(dialog.theme.shade, 0.35)
            border.color: dialog.theme.border
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 4
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: dialog.address
                    elide: Text.ElideRight
                    color: dialog.theme.success
                    font.pixelSize: 15
                    font.bold: true
                }
                IconButton {
                    iconName: "content_copy"
                    iconColor: dialog.theme.accentLight
                    tooltip: "Copy URL"
                    onClicked: dialog.homeState.startCopyBrowserAddress(dialog.address)
                }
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
