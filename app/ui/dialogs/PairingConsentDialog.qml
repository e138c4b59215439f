import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// A device that asked to join waits for the user's answer here: the first waiting request is
// shown, "Allow" lets it in, "Deny" (or Escape) turns it away, then the next one is shown.
// `requests` is the list of waiting requests (roles name, address, question; count, allow(address),
// deny(address)); without one nothing is ever shown.
AppDialog {
    id: dialog

    property var requests: null
    property QtObject current: null

    title: "Connection Request"
    iconName: "devices"
    closePolicy: Popup.CloseOnEscape
    onClosed: {
        // Escape is an answer too: nobody joins without a yes.
        if (current)
            requests.deny(current.address)
    }

    function showFirst() {
        current = waiting.count > 0 ? waiting.objectAt(0) : null
        if (current && !opened)
            open()
        else if (!current && visible)
            close()
    }

    Instantiator {
        id: waiting
        model: dialog.requests
        delegate: QtObject {
            required property string name
            required property string address
            required property string question
        }
        onObjectAdded: dialog.showFirst()
        onObjectRemoved: dialog.showFirst()
    }

    contentItem: ColumnLayout {
        implicitWidth: 420
        Label {
            Layout.fillWidth: true
            text: dialog.current ? dialog.current.question : ""
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: dialog.theme.textPrimary
        }
    }

    buttons: [
        TextButton {
            text: "Deny"
            color: dialog.theme.textSecondary
            onClicked: dialog.answer(false)
        },
        TextButton {
            text: "Allow"
            color: dialog.theme.accentLight
            onClicked: dialog.answer(true)
        }
    ]

    function answer(allow) {
        const address = current ? current.address : ""
        current = null
        if (address.length === 0)
            return
        if (allow)
            requests.allow(address)
        else
            requests.deny(address)
    }
}
