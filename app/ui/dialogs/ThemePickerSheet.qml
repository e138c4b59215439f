import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.Material.impl as MaterialImpl
import QtQuick.Layouts
import Beamlet.Ui

// The four colour themes, each card drawn in its own colours. Choosing one tells the window
// (themeChosen), which applies it and closes the sheet.
BottomSheet {
    id: sheet

    signal themeChosen(int preset)

    title: "App Theme & Aesthetic"
    fill: theme.surface
    borderColor: AppThemeController.withAlpha(theme.glow, 0.3)
    borderWidth: 1

    component ThemeCard: ActionButton {
        id: card

        required property appThemeData modelData
        readonly property appThemeData own: modelData
        readonly property bool current: own.preset === sheet.theme.preset

        Layout.fillWidth: true
        padding: 14
        focusRingRadius: 16
        focusRingColor: current ? own.primary : own.accentLight
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        accessibleName: own.name
        Accessible.description: own.description
        Accessible.checkable: true
        Accessible.checked: current
        onClicked: sheet.themeChosen(own.preset)

        contentItem: RowLayout {
            spacing: 14
            Row {
                spacing: -4
                Repeater {
                    model: [card.own.background, card.own.primary, card.own.accent]
                    Rectangle {
                        required property color modelData
                        width: 24
                        height: 24
                        radius: 12
                        color: modelData
                        border.width: 1.5
                        border.color: AppThemeController.withAlpha(sheet.theme.highlight, 0.24)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: card.own.name
                    color: card.own.textPrimary
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: card.own.description
                    color: card.own.textSecondary
                    font.pixelSize: 11
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Icon {
                visible: card.current
                name: "check_circle"
                size: 22
                color: card.own.accent
            }
        }

        background: Rectangle {
            radius: 16
            color: card.current ? AppThemeController.withAlpha(card.own.primary, 0.15)
                                : AppThemeController.withAlpha(card.own.surfaceHigh, 0.4)
            border.width: card.current ? 2 : 1
            border.color: card.current ? card.own.primary : card.own.border
            MaterialImpl.Ripple {
                anchors.fill: parent
                clipRadius: 16
                pressed: card.pressed
                anchor: card
                active: card.down || card.visualFocus || card.hovered
                color: AppThemeController.withAlpha(card.own.textPrimary, 0.08)
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 10
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            implicitWidth: 44
            implicitHeight: 5
            radius: 2.5
            color: AppThemeController.withAlpha(sheet.theme.highlight, 0.24)
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "App Theme & Aesthetic"
                color: sheet.theme.textPrimary
                font.pixelSize: 18
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            Rectangle {
                implicitWidth: pro.implicitWidth + 16
                implicitHeight: pro.implicitHeight + 8
                radius: 8
                color: AppThemeController.withAlpha(sheet.theme.primary, 0.2)
                border.color: AppThemeController.withAlpha(sheet.theme.primary, 0.5)
                Label {
                    id: pro
                    anchors.centerIn: parent
                    text: "PRO DESIGN"
                    color: sheet.theme.primary
                    font.pixelSize: 10
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 1.0
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            text: "Select a sleek, modern visual palette for Beamlet"
            color: sheet.theme.textSecondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Repeater {
            model: AppThemeController.allThemes
            ThemeCard {}
        }
    }
}
