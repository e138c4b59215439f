import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Beamlet.Ui

// A round icon button; its tooltip is what it is called, on screen and for screen readers.
ToolButton {
    id: control

    property string iconName
    property color iconColor: AppThemeController.currentTheme.textPrimary
    property string tooltip

    focusPolicy: Qt.StrongFocus
    contentItem: Icon {
        name: control.iconName
        color: control.iconColor
    }
    ToolTip.text: tooltip
    ToolTip.visible: tooltip.length > 0 && (hovered || visualFocus)
    ToolTip.delay: 500

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
}
