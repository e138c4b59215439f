import QtQuick
import QtQuick.Templates as T
import Beamlet.Ui

// The theme's switch: accent thumb and translucent accent track when on, white ones when off.
// `name` is what screen readers call it. Pressing it in any way toggles it, as a click does, and
// toggled() tells the owner.
ActionButton {
    id: control

    property string name
    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    checkable: true
    accessibleName: name
    focusRingColor: toolkit.switchThumbOn
    focusRingRadius: height / 2 - padding
    focusRingMargin: -padding
    padding: 4
    implicitWidth: implicitIndicatorWidth + leftPadding + rightPadding
    implicitHeight: implicitIndicatorHeight + topPadding + bottomPadding

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Item {
        id: indicator

        // 0 off, 1 on. The state eases over by fading each part's "on" colour over its "off"
        // one, so a theme change, which only swaps the colours, shows at once.
        property real onness: control.checked ? 1 : 0
        Behavior on onness {
            NumberAnimation { duration: 200 }
        }

        implicitWidth: 52
        implicitHeight: 32
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: control.toolkit.switchTrackOff
            opacity: 1 - indicator.onness
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: control.toolkit.switchTrackOn
            opacity: indicator.onness
        }
        Item {
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 5 : 5
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
            Rectangle {
                anchors.fill: parent
                radius: 11
                color: control.toolkit.switchThumbOff
                opacity: 1 - indicator.onness
            }
            Rectangle {
                anchors.fill: parent
                radius: 11
                color: control.toolkit.switchThumbOn
                opacity: indicator.onness
            }
        }
    }
    contentItem: Item {}
}
