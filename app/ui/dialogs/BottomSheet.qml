import QtQuick
import QtQuick.Templates as T
import Beamlet.Ui

// A modal sheet that rises from the bottom of the window: top corners rounded, bottom corners
// square. A tap outside it, Escape, or a swipe down close it. Screen readers hear it as a dialog
// named `title`.
T.Drawer {
    id: sheet

    property string title
    property color fill: toolkit.sheetBackground
    property color borderColor: "transparent"
    property real borderWidth: 0
    property real radius: toolkit.sheetTopRadius
    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    // The drawer spans the window, since Qt dims only the strip a bottom drawer covers; the
    // panel is drawn centred in it, at most 640 wide.
    readonly property real panelWidth: Math.min(width, 640)
    readonly property real gutter: (width - panelWidth) / 2

    parent: T.Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 640
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)
    implicitHeight: contentHeight + topPadding + bottomPadding
    modal: true
    focus: true
    // Only a swipe on the sheet itself closes it; the window's bottom edge does not open one.
    dragMargin: 0
    topPadding: 12
    bottomPadding: 24
    leftPadding: gutter + 20
    rightPadding: gutter + 20

    readonly property FocusReturn focusReturn: FocusReturn {
        popup: sheet
    }

    T.Overlay.modal: Rectangle {
        color: AppThemeController.withAlpha(sheet.theme.shade, 0.55)
    }

    enter: Transition {
        SmoothedAnimation { velocity: 4 }
    }
    exit: Transition {
        SmoothedAnimation { velocity: 5 }
    }

    // Closes without sliding down, for when something else covers the closing.
    function closeAtOnce() {
        const slide = exit
        exit = null
        close()
        exit = slide
    }

    background: Item {
        clip: true
        // The sheet's own item (the panel's parent) is what screen readers hear: a dialog named
        // `title`, announced once.
        Component.onCompleted: {
            parent.Accessible.role = Accessible.Dialog
            parent.Accessible.name = Qt.binding(() => sheet.title)
        }
        // A press beside the panel is a press outside the sheet.
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => {
                if (mouse.x < sheet.gutter || mouse.x > sheet.gutter + sheet.panelWidth)
                    sheet.close()
            }
        }
        Rectangle {
            x: sheet.gutter
            width: sheet.panelWidth
            // Reaches below the window, where the clip cuts it, so only the top corners are round.
            height: parent.height + sheet.radius
            radius: sheet.radius
            color: sheet.fill
            border.width: sheet.borderWidth
            border.color: sheet.borderColor
        }
    }
}
