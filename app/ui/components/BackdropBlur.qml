import QtQuick
import Qt5Compat.GraphicalEffects as GE
import Beamlet.Ui

// Frosted glass: a Gaussian blur of the part of `backdrop` that lies under this item, clipped to
// its bounds and following it as it moves or scrolls. The backdrop must not contain this item.
Item {
    id: root

    property Item backdrop: null
    property real sigma: 12
    // How far around the item the blur reads, so its edges blur like its middle.
    readonly property int reach: Math.ceil(3 * sigma)

    clip: true
    visible: backdrop !== null && width > 0 && height > 0

    BackdropRegion {
        id: region
        item: root
        backdrop: root.backdrop
    }
    // The blur runs at half resolution and is drawn twice as large: the same picture, since a
    // blur keeps no detail finer than its sigma, for an eighth of the work (a quarter of the
    // pixels, half the taps each). The software renderer repaints the top bar's glass whenever the
    // screen under it changes, so this is most of a frame's cost there.
    ShaderEffectSource {
        id: sample
        visible: false
        sourceItem: root.backdrop
        sourceRect: Qt.rect(region.rect.x - root.reach, region.rect.y - root.reach,
                            region.rect.width + 2 * root.reach,
                            region.rect.height + 2 * root.reach)
        textureSize: Qt.size(Math.ceil(sourceRect.width / 2), Math.ceil(sourceRect.height / 2))
    }
    GE.GaussianBlur {
        x: -root.reach
        y: -root.reach
        width: Math.ceil((root.width + 2 * root.reach) / 2)
        height: Math.ceil((root.height + 2 * root.reach) / 2)
        scale: 2
        transformOrigin: Item.TopLeft
        source: sample
        deviation: root.sigma / 2
        radius: Math.ceil(root.reach / 2)
        samples: 2 * Math.ceil(root.reach / 2) + 1
    }
}
