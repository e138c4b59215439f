import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Beamlet.Ui

// One text field and two answers: CANCEL, and the confirming one, which hands over the text
// exactly as typed. Enter in the field does not confirm; closing any other way gives no result.
AppDialog {
    id: dialog

    property string hint
    // What the field holds when the dialog opens.
    property string initialText
    property string confirmText: "SAVE"
    property color confirmColor: theme.accentLight
    readonly property alias field: field

    signal confirmed(string text)
    // Closed without a result: CANCEL, Escape or a click outside.
    signal dismissed()

    property bool answered: false

    // Selected before the dialog shows: the field may keep the focus from its last opening, and
    // what is typed during the opening must not be selected and replaced afterwards.
    onAboutToShow: {
        answered = false
        field.text = initialText
        field.selectAll()
    }
    onOpened: {
        if (!field.activeFocus)
            field.forceActiveFocus()
    }
    onClosed: {
        if (!answered)
            dismissed()
    }

    contentItem: ColumnLayout {
        implicitWidth: 380
        InputField {
            id: field
            Layout.fillWidth: true
            placeholderText: dialog.hint
        }
    }

    buttons: [
        TextButton {
            text: "CANCEL"
            color: dialog.theme.textSecondary
            onClicked: dialog.close()
        },
        TextButton {
            text: dialog.confirmText
            color: dialog.confirmColor
            onClicked: {
                dialog.answered = true
                dialog.close()
                dialog.confirmed(field.text)
            }
        }
    ]
}
