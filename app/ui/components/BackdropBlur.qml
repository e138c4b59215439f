import QtQuick
import Beamlet.Ui

// Frosted glass: a Gaussian blur of the part of `backdrop` that lies under this item, clipped to
// its bounds (rounded by `cornerRadius`) and following it as it moves or scrolls. The backdrop
// must not contain this item.
Item {
    id: root

    property Item backdrop: null
    property real sigma: 12
    property real cornerRadius: 0
    // How far around the item the blur reads, so its edges blur like its middle.
    readonly property int reach: Math.ceil(3 * sigma)
    // The blur runs at half resolution and is drawn twice as large: the same picture, since a
    // blur keeps no detail finer than its sigma, for an eighth of the work (a quarter of the
    // pixels, half the taps each). The software renderer repaints the top bar's glass whenever the
    // screen under it changes, so this is most of a frame's cost there.
    readonly property int halfWidth: Math.ceil((width + 2 * reach) / 2)
    readonly property int halfHeight: Math.ceil((height + 2 * reach) / 2)

    clip: true
    visible: backdrop !== null && width > 0 && height > 0

    BackdropRegion {
        id: region
        item: root
        backdrop: root.backdrop
    }
    ShaderEffectSource {
        id: sample
        visible: false
        sourceItem: root.backdrop
        sourceRect: Qt.rect(region.rect.x - root.reach, region.rect.y - root.reach,
                            region.rect.width + 2 * root.reach,
                            region.rect.height + 2 * root.reach)
        textureSize.width: root.halfWidth
        textureSize.height: root.halfHeight
    }
    // Every pass runs the same precompiled shader, so nothing is compiled while the program runs.
    // Both blur passes keep their result in a half-resolution layer: a frame that changes
    // nothing under the glass (a progress step, a hover) only draws the last, one-read pass.
    component Pass: ShaderEffect {
        property var source
        property vector2d texelStep
        property real deviation: root.sigma / 2
        property real radius: Math.ceil(root.reach / 2)
        property size pixelSize: Qt.size(width, height)
        property rect box: Qt.rect(0, 0, width, height)
        property real corner: -1
        fragmentShader: "qrc:/qt/qml/Beamlet/Ui/shaders/gaussian_pass.frag.qsb"
    }
    component BlurPass: Pass {
        width: root.halfWidth
        height: root.halfHeight
        visible: false
        layer.enabled: true
        layer.smooth: true
        blending: false
    }
    BlurPass {
        id: across
        source: sample
        texelStep: Qt.vector2d(1 / width, 0)
    }
    BlurPass {
        id: down
        source: across
        texelStep: Qt.vector2d(0, 1 / height)
    }
    // Drawn twice as large, cut to the item's rounded shape.
    Pass {
        x: -root.reach
        y: -root.reach
        width: root.halfWidth
        height: root.halfHeight
        scale: 2
        transformOrigin: Item.TopLeft
        source: down
        radius: 0
        pixelSize: Qt.size(2 * width, 2 * height)
        box: Qt.rect(root.reach, root.reach, root.width, root.height)
        corner: Math.min(root.cornerRadius, root.width / 2, root.height / 2)
    }
}
