import QtQuick
import QtQuick.Controls
import Beamlet.Ui

// A section of the "All" list: its icon, its title in bold and the number of its entries, all
// in the section's colour.
Item {
    id: header

    required property string title
    required property string icon
    required property color iconColor
    required property int count

    implicitHeight: 40

    Row {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        spacing: 10
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: header.icon
            size: 22
            color: header.iconColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            font.pixelSize: 17
            font.bold: true
            color: header.iconColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Badge {
            anchors.verticalCenter: parent.verticalCenter
            text: String(header.count)
            textColor: header.iconColor
        }
    }
}
