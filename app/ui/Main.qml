import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Beamlet.Ui

// The program's window. The home screen takes its place once the screens are built.
ApplicationWindow {
    id: window

    readonly property toolkitTheme toolkit: AppThemeController.toolkit

    title: "Beamlet"
    width: 1280
    height: 720
    font.family: toolkit.fontFamily
    color: toolkit.windowBackground
    Material.theme: Material.Dark
    Material.primary: toolkit.primary
    Material.accent: toolkit.primary
    Material.background: toolkit.windowBackground
    Material.foreground: toolkit.onSurface

    Behavior on color {
        ColorAnimation { duration: AppThemeController.transitionMs }
    }

    AppBackground {
        anchors.fill: parent
    }
}
