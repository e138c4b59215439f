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
    ShaderEffectSource {
        id: sample
        visible: false
        sourceItem: root.backdrop
        sourceRect: Qt.rect(region.rect.x - root.reach, region.rect.y - root.reach,
                            region.rect.width + 2 * root.reach,
                            region.rect.height + 2 * root.reach)
    }
    GE.GaussianBlur {
        x: -root.reach
        y: -root.reach
        width: root.width + 2 * root.reach
        height: root.height + 2 * root.reach
        source: sample
        deviation: root.sigma
        radius: root.reach
        samples: 2 * root.reach + 1
    }
}
