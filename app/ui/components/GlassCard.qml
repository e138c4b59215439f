import QtQuick
import Beamlet.Ui

// A FlatCard over a blurred copy of what lies behind it, for the few fixed cards of a screen:
// the blur is redone whenever the backdrop under it moves, so rows that scroll by the dozen are
// flat cards instead.
FlatCard {
    id: root

    // The painted layer the glass blurs, usually an AppBackground's backdrop. Without one the
    // card is only translucent.
    property Item backdrop: null

    underlay: BackdropBlur {
        anchors.fill: parent
        backdrop: root.backdrop
        sigma: 12
        cornerRadius: root.radius
    }
}
