import QtQuick
import QtQuick.Templates as T
import Beamlet.Ui

// The theme's switch: accent thumb and translucent accent track when on, white ones when off.
// `name` is what screen readers call it.
T.Switch {
    id: control

    property string name
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    focusPolicy: Qt.StrongFocus
    padding: 4
    implicitWidth: implicitIndicatorWidth + leftPadding + rightPadding
    implicitHeight: implicitIndicatorHeight + topPadding + bottomPadding

    Accessible.role: Accessible.CheckBox
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()

    // As a click does: the position changes and toggled() tells the owner.
    function flip() {
        toggle()
        toggled()
    }

    indicator: Item {
        implicitWidth: 52
        implicitHeight: 32
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: control.checked ? control.toolkit.switchTrackOn : control.toolkit.switchTrackOff
            border.width: control.visualFocus ? 2 : 0
            border.color: control.toolkit.switchThumbOn
            Behavior on color { ThemeColor {} }
        }
        Rectangle {
            width: 22
            height: 22
            radius: 11
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 5 : 5
            color: control.checked ? control.toolkit.switchThumbOn : control.toolkit.switchThumbOff
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
            Behavior on color { ThemeColor {} }
        }
    }
    contentItem: Item {}
}
