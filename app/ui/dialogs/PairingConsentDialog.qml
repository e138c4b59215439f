import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// A device that asked to join waits for the user's answer here. Each opening shows one request:
// "Allow" lets it in, "Deny" (or Escape) turns it away, and the dialog closes; the next waiting
// request opens it again. Nothing is granted by accident: both answers are enabled only once
// the dialog has been in view for `armDelay` ms, "Deny" then has the focus, and a held key's
// repeats answer nothing. `requests` is the list of waiting requests (roles name, address, question;
// count, allow(address), deny(address)); without one nothing is ever shown.
AppDialog {
    id: dialog

    property var requests: null
    property var current: null
    // Long enough that a key still held, or a second click meant for what was there before,
    // lands while the answers are off.
    property int armDelay: 300
    property bool armed: false

    title: "Connection Request"
    iconName: "devices"
    closePolicy: Popup.CloseOnEscape
    onOpened: armTimer.restart()
    onAboutToHide: {
        armTimer.stop()
        armed = false
    }
    onClosed: {
        // Escape is an answer too: nobody joins without a yes.
        if (current) {
            const address = current.address
            current = null
            requests.deny(address)
        }
        showNext()
    }

    // Opens the dialog for the oldest waiting request, unless it is open already.
    function showNext() {
        if (visible)
            return
        current = waiting.count > 0 ? waiting.objectAt(0) : null
        if (current)
            open()
    }

    Timer {
        id: armTimer
        interval: dialog.armDelay
        onTriggered: {
            dialog.armed = true
            // Only now: a disabled button cannot hold the focus.
            denyButton.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Instantiator {
        id: waiting
        model: dialog.requests
        delegate: QtObject {
            required property string name
            required property string address
            required property string question
        }
        onObjectAdded: dialog.showNext()
        onObjectRemoved: (index, object) => {
            // The shown request lapsed or was answered elsewhere: nothing is left to answer here.
            if (object === dialog.current) {
                dialog.current = null
                dialog.close()
            }
        }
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
            id: denyButton
            text: "Deny"
            enabled: dialog.armed
            color: dialog.theme.textSecondary
            onClicked: dialog.answer(false)
        },
        TextButton {
            text: "Allow"
            enabled: dialog.armed
            color: dialog.theme.accentLight
            onClicked: dialog.answer(true)
        }
    ]

    function answer(allow) {
        const address = current ? current.address : ""
        current = null
        close()
        if (address.length === 0)
            return
        if (allow)
            requests.allow(address)
        else
            requests.deny(address)
    }
}
