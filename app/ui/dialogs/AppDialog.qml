import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.Material.impl as MaterialImpl
import Beamlet.Ui

// A modal dialog in the program's look: a title (with an icon when given), the content, and the
// answers in a row at the bottom right. Escape and a click outside close it as its close button
// does. Screen readers hear it as a dialog named by its title.
T.Dialog {
    id: dialog

    property string iconName
    property color iconColor: theme.accentLight
    property color backgroundColor: toolkit.dialogBackground
    property real radius: toolkit.dialogRadius
    property bool centeredTitle: false
    // The answers, left to right.
    property alias buttons: buttonRow.data
    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    width: Math.min(implicitWidth, parent ? parent.width - 48 : implicitWidth)
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 24
    topPadding: 8
    bottomPadding: 8
    spacing: 8

    readonly property FocusReturn focusReturn: FocusReturn {
        popup: dialog
    }

    T.Overlay.modal: Rectangle {
        color: AppThemeController.withAlpha(dialog.theme.shade, 0.55)
        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    header: Item {
        implicitWidth: titleRow.implicitWidth + 48
        implicitHeight: dialog.title.length > 0 ? titleRow.implicitHeight + 28 : 0
        visible: dialog.title.length > 0
        Row {
            id: titleRow
            anchors.left: dialog.centeredTitle ? undefined : parent.left
            anchors.horizontalCenter: dialog.centeredTitle ? parent.horizontalCenter : undefined
            anchors.leftMargin: 24
            anchors.bottom: parent.bottom
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: dialog.iconName.length > 0
                name: dialog.iconName
                size: 24
                color: dialog.iconColor
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font.pixelSize: 20
                font.bold: true
                color: dialog.theme.textPrimary
                Accessible.role: Accessible.Heading
            }
        }
    }

    footer: Item {
        implicitWidth: buttonRow.implicitWidth + 32
        implicitHeight: buttonRow.children.length > 0 ? buttonRow.implicitHeight + 24 : 12
        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            anchors.topMargin: 4
            spacing: 8
        }
    }

    background: Item {
        // The dialog's own item (the panel's parent) is what screen readers hear: a dialog named
        // by its title, announced once.
        Component.onCompleted: {
            parent.Accessible.role = Accessible.Dialog
            parent.Accessible.name = Qt.binding(() => dialog.title)
        }
        MaterialImpl.RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            glowRadius: 20
            spread: 0
            color: AppThemeController.withAlpha(dialog.theme.shade, 0.45)
            cornerRadius: dialog.radius + glowRadius
        }
        Rectangle {
            anchors.fill: parent
            radius: dialog.radius
            color: dialog.backgroundColor
            border.width: dialog.toolkit.dialogBorderWidth
            border.color: dialog.toolkit.dialogBorder
        }
    }
}
