import QtQuick
import Beamlet.Ui

// The program's logo in a small rounded badge; the "⚡" character stands in when the image
// cannot be loaded.
Rectangle {
    id: badge

    property url source: Qt.resolvedUrl("../assets/images/logo.png")
    readonly property bool showsImage: logo.status === Image.Ready
    readonly property appThemeData theme: AppThemeController.currentTheme

    implicitWidth: 32
    implicitHeight: 32
    radius: 10
    color: AppThemeController.withAlpha(theme.primary, 0.25)
    border.color: theme.glow

    Image {
        id: logo
        anchors.fill: parent
        anchors.margins: 3
        source: badge.source
        sourceSize.width: 64
        sourceSize.height: 64
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        visible: badge.showsImage
        Accessible.role: Accessible.Graphic
        Accessible.name: "Beamlet"
        Accessible.ignored: !visible
    }
    Text {
        anchors.centerIn: parent
        visible: !badge.showsImage
        text: "⚡"
        color: badge.theme.accentLight
        font.pixelSize: 18
        Accessible.role: Accessible.Graphic
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
