import QtQuick
import QtQuick.Shapes as Shapes
import Beamlet.Ui

// The themed backdrop of a screen: a vertical gradient with three soft glow spots, the content on
// top. Glass surfaces blur `backdrop`, the painted layer without the content. Nothing moves.
Item {
    id: root

    default property alias content: contentLayer.data
    readonly property alias backdrop: decor
    readonly property appThemeData theme: AppThemeController.currentTheme

    // A disc filled with a radial gradient: `innerColor` at the centre, `middleColor` at
    // `middlePosition`, transparent at the rim. It takes no input.
    component GlowSpot: Shapes.Shape {
        id: spot

        property real diameter
        property color innerColor
        property real middlePosition: 0.5
        property color middleColor

        width: diameter
        height: diameter

        Shapes.ShapePath {
            strokeWidth: -1
            fillGradient: Shapes.RadialGradient {
                centerX: spot.diameter / 2
                centerY: spot.diameter / 2
                centerRadius: spot.diameter / 2
                focalX: centerX
                focalY: centerY
                focalRadius: 0
                GradientStop { position: 0; color: spot.innerColor }
                GradientStop { position: spot.middlePosition; color: spot.middleColor }
                GradientStop { position: 1; color: "transparent" }
            }
            startX: 0
            startY: 0
            PathLine { x: spot.diameter; y: 0 }
            PathLine { x: spot.diameter; y: spot.diameter }
            PathLine { x: 0; y: spot.diameter }
            PathLine { x: 0; y: 0 }
        }
    }

    Item {
        id: decor
        anchors.fill: parent
        clip: true

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop {
                    position: 0.0
                    color: root.theme.background
                }
                GradientStop {
                    position: 0.5
                    color: root.theme.backgroundAlt
                }
                GradientStop {
                    position: 1.0
                    color: root.theme.background
                }
            }
        }

        // Distances from the named edges; the spots reach past them.
        GlowSpot {
            diameter: 380
            x: decor.width - width + 100
            y: -120
            innerColor: root.theme.glowSpot(0)
            middlePosition: 0.5
            middleColor: AppThemeController.withAlpha(root.theme.glowSpot(0), 0.12)
        }
        GlowSpot {
            diameter: 320
            x: -120
            y: 280
            innerColor: root.theme.glowSpot(1)
            middlePosition: 0.45
            middleColor: AppThemeController.withAlpha(root.theme.glowSpot(1), 0.08)
        }
        // Two stops only: the middle one is their even mix.
        GlowSpot {
            diameter: 300
            x: decor.width - width + 60
            y: decor.height - height + 80
            innerColor: root.theme.glowSpot(2)
            middlePosition: 0.5
            middleColor: AppThemeController.withAlpha(root.theme.glowSpot(2),
                                                      root.theme.glowSpot(2).a / 2)
        }
    }

    Item {
        id: contentLayer
        anchors.fill: parent
    }
}
