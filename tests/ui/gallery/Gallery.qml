import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Beamlet.Ui

// Every visual component on one themed page, as the home screen will combine them. The window's
// tests drive it and scripts/screenshots renders it in each theme.
ApplicationWindow {
    id: gallery

    readonly property appThemeData theme: AppThemeController.currentTheme
    readonly property toolkitTheme toolkit: AppThemeController.toolkit
    // What the controls did, for the tests to read.
    property string lastAction
    property int actionCount: 0

    function record(action) {
        lastAction = action
        actionCount += 1
    }

    title: "Beamlet components"
    width: 900
    height: 720
    font.family: toolkit.fontFamily
    color: toolkit.windowBackground
    Material.theme: Material.Dark
    Material.primary: toolkit.primary
    Material.accent: toolkit.primary
    Material.background: toolkit.windowBackground
    Material.foreground: toolkit.onSurface

    AppBackground {
        id: background
        anchors.fill: parent

        Flickable {
            id: body
            objectName: "body"
            anchors.fill: parent
            contentHeight: column.y + column.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: column
                // Starts under the bar, so the bar's blur has a card edge to soften.
                y: 40
                x: (body.width - width) / 2
                width: Math.min(body.width - 48, 600)
                spacing: 16

                GlassCard {
                    objectName: "statusCard"
                    Layout.fillWidth: true
                    backdrop: background.backdrop
                    contentPadding: 20
                    contentItem: ColumnLayout {
                        spacing: 6
                        Label {
                            text: "My Laptop"
                            font.pixelSize: 18
                            font.bold: true
                            color: gallery.theme.textPrimary
                        }
                        Label {
                            text: gallery.theme.name + " • " + gallery.theme.description
                            color: gallery.theme.textSecondary
                        }
                        Label {
                            text: "📥 Received: holiday.jpg   ⚡ 12.3%"
                            color: gallery.theme.textMuted
                        }
                    }
                }

                GlowButton {
                    objectName: "scanButton"
                    Layout.fillWidth: true
                    text: "SCAN QR CODE TO CONNECT"
                    iconName: "qr_code_scanner"
                    onClicked: gallery.record(text)
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    GlowButton {
                        objectName: "webShareButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: "WEB SHARE\n(BROWSER)"
                        iconName: "language"
                        onClicked: gallery.record(text)
                    }
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: "HOTSPOT MODE\n(NO ROUTER)"
                        iconName: "wifi_tethering"
                        onClicked: gallery.record(text)
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "BROADCAST FILE"
                        iconName: "insert_drive_file"
                        onClicked: gallery.record(text)
                    }
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "BROADCAST FOLDER"
                        iconName: "folder"
                        onClicked: gallery.record(text)
                    }
                }

                GlassCard {
                    objectName: "plainCard"
                    Layout.fillWidth: true
                    backdrop: background.backdrop
                    borderColor: gallery.theme.accent
                    contentItem: RowLayout {
                        spacing: 14
                        Icon {
                            name: "sync"
                            color: gallery.theme.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: "Auto-Sync Clipboard"
                                font.bold: true
                                color: gallery.theme.textPrimary
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "Copy on any device → Auto pastes on peers"
                                font.pixelSize: 12
                                color: gallery.theme.textSecondary
                            }
                        }
                    }
                }

                GlassCard {
                    objectName: "historyCard"
                    Layout.fillWidth: true
                    backdrop: background.backdrop
                    tappable: true
                    accessibleName: "VIEW TRANSFER HISTORY"
                    onTapped: gallery.record(accessibleName)
                    contentItem: RowLayout {
                        spacing: 12
                        Icon {
                            name: "history"
                            color: gallery.theme.accentLight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "VIEW TRANSFER HISTORY"
                            font.bold: true
                            font.letterSpacing: 1
                            color: gallery.theme.textPrimary
                        }
                    }
                }
            }
        }
    }

    ModernAppBar {
        id: appBar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        backdrop: background
        canGoBack: true
        onBackRequested: gallery.record("Back")
        titleItem: Row {
            spacing: 10
            Rectangle {
                width: 30
                height: 30
                radius: 9
                color: AppThemeController.withAlpha(gallery.theme.primary, 0.25)
                border.color: gallery.theme.glow
                Text {
                    anchors.centerIn: parent
                    text: "⚡"
                    color: gallery.theme.accentLight
                    font.pixelSize: 16
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "BEAMLET"
                font.pixelSize: 18
                font.weight: Font.Black
                font.letterSpacing: 3
                color: gallery.toolkit.appBarForeground
            }
        }
        actions: [
            IconButton {
                iconName: "palette"
                tooltip: "Customize Theme"
                onClicked: gallery.record(tooltip)
            },
            IconButton {
                iconName: "tune"
                tooltip: "Change Device Name"
                onClicked: gallery.record(tooltip)
            }
        ]
    }
}
