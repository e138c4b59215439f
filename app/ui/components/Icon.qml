import QtQuick
import Beamlet.Ui

// A Material icon named by its ligature ("palette", "tune", "laptop"). Decorative: the control
// around it carries the accessible name.
Text {
    property string name
    property real size: 24

    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    font.letterSpacing: 0
    color: AppThemeController.currentTheme.textPrimary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
