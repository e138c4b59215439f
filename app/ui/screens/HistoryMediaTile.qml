import QtQuick
import QtQuick.Controls
import Beamlet.Ui

// A picture or video of the history, as a square tile named by its file name: the picture
// decoded at tile size off the GUI thread (a broken-image sign when it cannot be read), or the
// play placeholder; a badge saying whether it came or went; "VIDEO" on a video and a print
// button on a picture. Pressing the tile opens it.
ActionButton {
    id: tile

    required property var entry
    property var colors: ({})
    readonly property real corner: 14
    readonly property appThemeData theme: AppThemeController.currentTheme

    signal printRequested(var entryId)

    accessibleName: tile.entry.name
    hoverEnabled: true
    focusRingRadius: corner
    focusRingMargin: 2
    padding: 0

    contentItem: Item {
        Image {
            id: picture
            anchors.fill: parent
            visible: false  // drawn rounded by the effect below
            // Only once the tile has its size: a picture asked for at size zero is decoded whole.
            source: tile.width > 0 ? tile.entry.source : ""
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(Math.ceil(tile.width * Screen.devicePixelRatio),
                                Math.ceil(tile.height * Screen.devicePixelRatio))
        }
        Rectangle {
            anchors.fill: parent
            visible: !placeholder.visible
            radius: tile.corner
            color: tile.colors.tileShade
        }
        ShaderEffect {
            anchors.fill: parent
            visible: picture.status === Image.Ready
            property variant source: picture
            property size pixelSize: Qt.size(width, height)
            property size pictureSize: Qt.size(picture.implicitWidth, picture.implicitHeight)
            property real corner: tile.corner
            fragmentShader: "qrc:/qt/qml/Beamlet/Ui/shaders/rounded_picture.frag.qsb"
        }
        Icon {
            anchors.centerIn: parent
            visible: tile.entry.isImage && tile.entry.source.toString().length > 0
                     && picture.status === Image.Error
            name: "broken_image"
            size: 36
            color: tile.theme.textSecondary
        }
        // Videos, and pictures without a file.
        ShaderEffect {
            id: placeholder
            anchors.fill: parent
            visible: !(tile.entry.isImage && tile.entry.source.toString().length > 0)
            property size pixelSize: Qt.size(width, height)
            property real corner: tile.corner
            property color startColor: tile.colors.placeholderTop
            property color endColor: tile.colors.placeholderBottom
            fragmentShader: "qrc:/qt/qml/Beamlet/Ui/shaders/rounded_gradient.frag.qsb"
            Rectangle {
                anchors.centerIn: parent
                width: 48
                height: 48
                radius: 24
                color: AppThemeController.withAlpha(tile.colors.sent, 0.85)
                Icon {
                    anchors.centerIn: parent
                    name: "play_arrow"
                    size: 30
                    color: tile.theme.textPrimary
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: tile.corner
            color: AppThemeController.withAlpha(tile.theme.textPrimary, tile.down ? 0.12 : tile.hovered ? 0.06 : 0)
        }
        // Came or went.
        Rectangle {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            width: 26
            height: 26
            radius: 13
            color: tile.colors.badgeShade
            Icon {
                anchors.centerIn: parent
                name: tile.entry.badgeIcon
                size: 16
                color: tile.entry.badgeColor
            }
        }
        Badge {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            visible: tile.entry.isVideo
            text: "VIDEO"
            iconName: "movie"
            textColor: tile.theme.textPrimary
            color: tile.colors.badgeShade
            border.width: 0
            font.pixelSize: 10
        }
    }

    IconButton {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 2
        visible: tile.entry.canPrint
        iconName: "print"
        iconColor: tile.colors.print
        tooltip: "Print File"
        onClicked: tile.printRequested(tile.entry.entryId)
        background: Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            width: 30
            height: 30
            radius: 15
            color: tile.colors.badgeShade
        }
    }
}
