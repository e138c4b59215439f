import QtQuick
import QtQuick.Controls
import Beamlet.Ui

// Asks before the whole history goes; the files stay where they are.
AppDialog {
    id: dialog

    property color clearColor

    signal clearConfirmed()

    title: "Clear Transfer History?"
    width: Math.min(440, parent ? parent.width - 48 : 440)

    contentItem: Label {
        text: "This will remove all transfer records from history. Files on storage will remain intact."
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: dialog.theme.textSecondary
    }

    buttons: [
        TextButton {
            text: "Cancel"
            color: dialog.theme.textSecondary
            onClicked: dialog.close()
        },
        TextButton {
            text: "Clear"
            color: dialog.clearColor
            onClicked: {
                dialog.close()
                dialog.clearConfirmed()
            }
        }
    ]
}
