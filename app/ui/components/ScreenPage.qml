import QtQuick
import QtQuick.Controls
import Beamlet.Ui

// The frame every full-page screen starts from: the themed background with the screen's content
// on it, and the header bar over both (the title or `titleItem`, a back arrow when `canGoBack`,
// the `actions`). Escape goes back as the arrow does. The page keeps the keyboard focus: the
// control that had it when another page came on top gets it back when this page shows again.
// A page whose content scrolls names its `flickable` (and its vertical `scrollBar`): a control
// reached with Tab then scrolls into view below the bar.
FocusScope {
    id: page

    property string title
    property alias titleItem: bar.titleItem
    property alias actions: bar.actions
    property bool canGoBack: false
    property Flickable flickable: null
    property ScrollBar scrollBar: null
    default property alias content: background.content
    // The painted layer that glass cards on this page blur.
    readonly property Item backdrop: background.backdrop
    readonly property real barHeight: 56
    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    signal backRequested()

    focus: true
    Keys.onEscapePressed: event => {
        event.accepted = page.canGoBack
        if (page.canGoBack)
            page.backRequested()
    }
    Accessible.role: Accessible.Pane
    Accessible.name: title

    // Where the focus was when another page came on top, and whether it showed.
    property Item lastFocus: null
    property bool lastFocusShown: false
    StackView.onDeactivating: {
        const focused = page.Window.activeFocusItem
        lastFocus = focused
        lastFocusShown = focused ? focused.visualFocus === true : false
    }
    StackView.onActivated: {
        const item = lastFocus
        lastFocus = null
        if (item && item.visible && item.enabled)
            item.forceActiveFocus(lastFocusShown ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    AppBackground {
        id: background
        anchors.fill: parent
    }

    function isInside(item, ancestor) {
        for (let at = item; at; at = at.parent)
            if (at === ancestor)
                return true
        return false
    }

    // A control reached with Tab scrolls into view, clear of the bar.
    Connections {
        target: page.flickable ? page.Window.window : null
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            const body = page.flickable
            if (!item || !page.isInside(item, body.contentItem))
                return
            const top = item.mapToItem(body.contentItem, 0, 0).y
            const bottom = top + item.height
            if (top - page.barHeight - 12 < body.contentY)
                body.contentY = Math.max(0, top - page.barHeight - 12)
            else if (bottom + 12 > body.contentY + body.height)
                body.contentY = Math.min(body.contentHeight - body.height, bottom + 12 - body.height)
        }
    }

    ModernAppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        title: page.title
        canGoBack: page.canGoBack
        onBackRequested: page.backRequested()
        // While nothing lies under the bar (the content starts below it, the scroll bar is
        // hidden) it blurs only the painted background: blurring the whole screen would redo its
        // glass on every change anywhere on it, a transfer's progress steps included.
        backdrop: !page.flickable || page.flickable.contentY > 0
                  || (page.scrollBar && (page.scrollBar.contentItem.opacity > 0
                                         || page.scrollBar.background.opacity > 0))
                  ? background : background.backdrop
    }
}
