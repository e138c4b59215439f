import QtQuick
import Beamlet.Ui

// A thin rounded bar filled from `from` to `value` with the theme's primary-to-accent gradient;
// a screen reader reads it as a progress bar with its value. Set `Accessible.name`.
AccessibleProgress {
    id: bar

    property real barHeight: 8
    readonly property appThemeData theme: AppThemeController.currentTheme

    implicitWidth: 200
    implicitHeight: barHeight
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        anchors.fill: parent
        radius: bar.barHeight / 2
        color: AppThemeController.withAlpha(bar.theme.textPrimary, 0.1)
    }
    Rectangle {
        width: parent.width * bar.position
        height: parent.height
        radius: bar.barHeight / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: bar.theme.primary }
            GradientStop { position: 1; color: bar.theme.accent }
        }
    }
}
