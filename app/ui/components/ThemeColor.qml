import QtQuick
import Beamlet.Ui

// How every themed colour changes over when the theme changes: `Behavior on color { ThemeColor {} }`.
ColorAnimation {
    duration: AppThemeController.transitionMs
}
