import QtQuick
import QtQuick.Templates as T

// Gives the keyboard focus back, once `popup` has closed, to the control that had it when the
// popup opened: whoever opened a dialog from the keyboard carries on from where they were.
QtObject {
    id: focusReturn

    required property T.Popup popup
    property Item opener: null
    property bool openerShowedFocus: false

    readonly property Connections watcher: Connections {
        target: focusReturn.popup
        function onAboutToShow() {
            const shown = focusReturn.popup.parent ? focusReturn.popup.parent.Window.window : null
            const focused = shown ? shown.activeFocusItem : null
            // Something inside another popup, or the popup itself, is not where to return.
            focusReturn.opener = focused && focused !== focusReturn.popup.contentItem ? focused : null
            focusReturn.openerShowedFocus = focused ? focused.visualFocus === true : false
        }
        function onClosed() {
            const opener = focusReturn.opener
            focusReturn.opener = null
            if (opener && opener.visible && opener.enabled)
                opener.forceActiveFocus(focusReturn.openerShowedFocus ? Qt.TabFocusReason
                                                                      : Qt.OtherFocusReason)
        }
    }
}
