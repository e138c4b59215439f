import QtQuick
import Beamlet.Ui

// A Material icon named by its ligature ("palette", "tune", "laptop"), in a square of `size`
// whatever the ligature's text would measure. Decorative: the control around it carries the
// accessible name.
Item {
    property string name
    property real size: 24
    property alias color: glyph.color

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Text {
        id: glyph
        anchors.centerIn: parent
        text: parent.name
        font.family: "Material Icons"
        font.pixelSize: parent.size
        font.letterSpacing: 0
        color: AppThemeController.currentTheme.textPrimary
    }
}
