import QtQuick
import Beamlet.Ui

// A card's kind icon in a tinted rounded square.
Rectangle {
    property alias name: glyph.name
    property color tint

    implicitWidth: 44
    implicitHeight: 44
    radius: 12
    color: AppThemeController.withAlpha(tint, 0.15)
    Icon {
        id: glyph
        anchors.centerIn: parent
        size: 24
        color: parent.tint
    }
}
