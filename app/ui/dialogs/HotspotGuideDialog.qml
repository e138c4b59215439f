import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// How to pair without a router: through one phone's hotspot. Static content only.
AppDialog {
    id: dialog

    title: "Offline Hotspot Guide"
    iconName: "wifi_tethering"
    iconColor: theme.warning
    radius: 20

    component Step: RowLayout {
        id: step
        property string number
        property string heading
        property string explanation
        property color circle

        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 30
            implicitHeight: 30
            radius: 15
            color: step.circle
            Label {
                anchors.centerIn: parent
                text: step.number
                color: dialog.theme.onFill
                font.bold: true
                font.pixelSize: 14
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                Layout.fillWidth: true
                text: step.heading
                font.bold: true
                font.pixelSize: 15
                color: dialog.theme.textPrimary
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: step.explanation
                font.pixelSize: 13
                color: dialog.theme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }

    contentItem: ColumnLayout {
        implicitWidth: 420
        spacing: 18

        Label {
            Layout.fillWidth: true
            text: "No Wi-Fi router available? You can still transfer files at super-fast speed with 0 internet data!"
            wrapMode: Text.Wrap
            color: dialog.theme.textSecondary
            font.pixelSize: 14
        }
        Step {
            Layout.fillWidth: true
            number: "1"
            heading: "Turn On Mobile Hotspot"
            explanation: "Turn on Portable Hotspot on your phone (Mobile Data can stay OFF)."
            circle: dialog.theme.guideStep
        }
        Step {
            Layout.fillWidth: true
            number: "2"
            heading: "Connect Other Device"
            explanation: "Connect your PC or other phone to this Hotspot via Wi-Fi."
            circle: dialog.theme.guideStep
        }
        Step {
            Layout.fillWidth: true
            number: "3"
            heading: "Scan & Transfer!"
            explanation: "Open Beamlet on both devices and scan the QR code to transfer up to 50 MB/s offline!"
            circle: dialog.theme.guideLastStep
        }
    }

    buttons: [
        TextButton {
            text: "GOT IT"
            onClicked: dialog.close()
        }
    ]
}
