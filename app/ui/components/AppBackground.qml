import QtQuick
import Qt5Compat.GraphicalEffects as GE
import Beamlet.Ui

// The themed backdrop of a screen: a vertical gradient with three soft glow spots, the content on
// top. Glass surfaces blur `backdrop`, the painted layer without the content. Nothing moves.
Item {
    id: root

    default property alias content: contentLayer.data
    readonly property alias backdrop: decor
    readonly property appThemeData theme: AppThemeController.currentTheme

    component ThemeColor: ColorAnimation {
        duration: AppThemeController.transitionMs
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
                    Behavior on color { ThemeColor {} }
                }
                GradientStop {
                    position: 0.5
                    color: root.theme.backgroundAlt
                    Behavior on color { ThemeColor {} }
                }
                GradientStop {
                    position: 1.0
                    color: root.theme.background
                    Behavior on color { ThemeColor {} }
                }
            }
        }

        // The glow spots ignore the pointer (they accept no input) and may reach past the edges.
        GE.RadialGradient {
            width: 380
            height: 380
            x: decor.width - width + 100
            y: -120
            gradient: Gradient {
                GradientStop {
                    position: 0.0
                    color: root.theme.glowSpot(0)
                    Behavior on color { ThemeColor {} }
                }
                GradientStop {
                    position: 0.5
                    color: AppThemeController.withAlpha(root.theme.glowSpot(0), 0.12)
                    Behavior on color { ThemeColor {} }
                }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
        GE.RadialGradient {
            width: 320
            height: 320
            x: -120
            y: 280
            gradient: Gradient {
                GradientStop {
                    position: 0.0
                    color: root.theme.glowSpot(1)
                    Behavior on color { ThemeColor {} }
                }
                GradientStop {
                    position: 0.45
                    color: AppThemeController.withAlpha(root.theme.glowSpot(1), 0.08)
                    Behavior on color { ThemeColor {} }
                }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
        GE.RadialGradient {
            width: 300
            height: 300
            x: decor.width - width + 60
            y: decor.height - height + 80
            gradient: Gradient {
                GradientStop {
                    position: 0.0
                    color: root.theme.glowSpot(2)
                    Behavior on color { ThemeColor {} }
                }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }

    Item {
        id: contentLayer
        anchors.fill: parent
    }
}
