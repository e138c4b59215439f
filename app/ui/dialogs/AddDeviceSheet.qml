import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl as MaterialImpl
import QtQuick.Layouts
import Beamlet.Ui

// Two ways to pair one more device: show this device's QR code, or connect to another by its
// address.
BottomSheet {
    id: sheet

    signal showQrCode()
    signal scanQrCode()

    title: "Add Device"
    fill: theme.sheetFill

    component Entry: ActionButton {
        id: entry
        property string iconName
        Layout.fillWidth: true
        padding: 16
        focusRingRadius: 12
        focusRingColor: "transparent"  // the highlighted row shows the focus
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        contentItem: RowLayout {
            spacing: 16
            Icon {
                name: entry.iconName
                color: sheet.theme.accentLight
            }
            Label {
                Layout.fillWidth: true
                text: entry.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: sheet.theme.textPrimary
            }
        }
        background: Rectangle {
            radius: 12
            color: entry.visualFocus ? AppThemeController.withAlpha(sheet.theme.highlight, 0.06) : "transparent"
            MaterialImpl.Ripple {
                anchors.fill: parent
                clipRadius: 12
                pressed: entry.pressed
                anchor: entry
                active: entry.down || entry.visualFocus || entry.hovered
                color: AppThemeController.withAlpha(sheet.theme.highlight, 0.08)
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 4
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 8
            implicitWidth: 44
            implicitHeight: 5
            radius: 2.5
            color: AppThemeController.withAlpha(sheet.theme.highlight, 0.24)
        }
        Entry {
            iconName: "qr_code"
            text: "Show QR Code"
            onClicked: {
                sheet.close()
                sheet.showQrCode()
            }
        }
        Entry {
            iconName: "qr_code_scanner"
            text: "Scan QR Code"
            onClicked: {
                sheet.close()
                sheet.scanQrCode()
            }
        }
    }
}
