import QtQuick
import QtQuick.Layouts
import Beamlet.Ui

// The translucent top bar over a blurred copy of what scrolls beneath it: the leading element
// (or a back arrow when the screen can go back), the centred title and the actions at the right.
// 56 logical pixels high; this program never gives it a tab bar.
Item {
    id: root

    property string title
    // A title element of its own (a badge, a logo) instead of the plain title text.
    property alias titleItem: titleHolder.data
    property alias actions: actionRow.data
    property alias leading: leadingHolder.data
    property bool canGoBack: false
    // What lies beneath the bar, usually the screen's AppBackground (it holds the scrolling
    // content); the bar must not be inside it.
    property Item backdrop: null
    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    signal backRequested()

    implicitWidth: parent ? parent.width : 0
    implicitHeight: 56

    BackdropBlur {
        anchors.fill: parent
        backdrop: root.backdrop
        sigma: 16
    }
    Rectangle {
        anchors.fill: parent
        color: AppThemeController.withAlpha(root.theme.background, 0.8)
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: root.theme.border
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter

        IconButton {
            visible: root.canGoBack && leadingHolder.children.length === 0
            iconName: "arrow_back"
            iconColor: root.toolkit.appBarForeground
            tooltip: qsTr("Back")
            onClicked: root.backRequested()
        }
        Item {
            id: leadingHolder
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    Text {
        anchors.centerIn: parent
        visible: titleHolder.children.length === 0
        text: root.title
        color: root.toolkit.appBarForeground
        font.pixelSize: root.toolkit.appBarTitleSize
        font.weight: root.toolkit.appBarTitleWeight
        font.letterSpacing: root.toolkit.appBarTitleLetterSpacing
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item {
        id: titleHolder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
    }
}
