import QtQuick
import QtQuick.Templates as T
import Beamlet.Ui

// A one-line text field with an outlined border (corner radius 12) and its hint inside while it
// is empty; the hint is also its name for screen readers.
T.TextField {
    id: control

    readonly property appThemeData theme: AppThemeController.currentTheme

    implicitWidth: 320
    implicitHeight: 48
    leftPadding: 14
    rightPadding: 14
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 15
    color: theme.textPrimary
    selectionColor: AppThemeController.withAlpha(theme.primary, 0.5)
    selectedTextColor: theme.textPrimary
    placeholderTextColor: theme.textMuted
    selectByMouse: true

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Text {
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: control.length === 0 && !control.preeditText
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: Rectangle {
        radius: 12
        color: AppThemeController.withAlpha(control.theme.background, 0.5)
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.theme.accent
                                          : AppThemeController.withAlpha(control.theme.textSecondary, 0.5)
    }
}
