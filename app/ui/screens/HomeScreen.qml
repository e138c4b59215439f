import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Beamlet.Ui

// The first and main screen: this device's name and pairing code while nobody is connected,
// the connected devices and what to send them otherwise, the running transfer, and the way to
// the history.
ScreenPage {
    id: screen

    required property HomeScreenState homeState
    readonly property DeviceRegistry devices: homeState.connectedDevices
    readonly property bool hasDevices: devices.count > 0

    signal themePickerRequested()
    signal ownNameRequested()
    signal renameRequested(string address, string name)
    signal addDeviceRequested()
    signal hotspotGuideRequested()
    signal historyRequested()

    title: "Home"
    flickable: body
    scrollBar: body.ScrollBar.vertical
    titleItem: Row {
        spacing: 10
        LogoBadge {
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "BEAMLET"
            font.pixelSize: 18
            font.weight: Font.Black
            font.letterSpacing: 3
            color: screen.toolkit.appBarForeground
            Accessible.role: Accessible.Heading
        }
    }
    actions: [
        IconButton {
            iconName: "palette"
            tooltip: "Customize Theme"
            onClicked: screen.themePickerRequested()
        },
        IconButton {
            iconName: "tune"
            tooltip: "Change Device Name"
            onClicked: screen.ownNameRequested()
        }
    ]

    Flickable {
        id: body
        objectName: "homeBody"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + screen.barHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            y: screen.barHeight + 24
            x: (body.width - width) / 2
            width: Math.min(body.width - 48, 640)
            spacing: 20

            // Nobody connected: this device and its pairing code.
            ColumnLayout {
                Layout.fillWidth: true
                visible: !screen.hasDevices
                spacing: 20

                Badge {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "wifi_tethering"
                    text: screen.homeState.myDeviceName
                    textColor: screen.theme.accentLight
                    font.pixelSize: 13
                    horizontalPadding: 14
                    verticalPadding: 6
                }

                GlassCard {
                    Layout.alignment: Qt.AlignHCenter
                    backdrop: screen.backdrop
                    contentPadding: 24
                    contentItem: ColumnLayout {
                        spacing: 16
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 190
                            implicitHeight: 190
                            radius: 12
                            color: screen.homeState.connectionLink.length > 0 ? screen.theme.qrPaper : "transparent"
                            QrCodeImage {
                                objectName: "pairingCode"
                                anchors.fill: parent
                                anchors.margins: 8
                                visible: text.length > 0
                                text: screen.homeState.connectionLink
                                Accessible.role: Accessible.Graphic
                                Accessible.name: "QR code: " + text
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                visible: screen.homeState.connectionLink.length === 0
                                running: visible
                                Accessible.role: Accessible.Indicator
                                Accessible.name: "Waiting for Wi-Fi..."
                            }
                        }
                        RowLayout {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 8
                            Rectangle {
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 4
                                color: screen.homeState.localIp.length > 0 ? screen.theme.accent : screen.theme.warning
                            }
                            Label {
                                text: screen.homeState.localIp.length > 0 ? "Online • Direct P2P Active"
                                                                           : "Waiting for Wi-Fi..."
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: screen.theme.textSecondary
                            }
                        }
                    }
                }

                GlowButton {
                    Layout.fillWidth: true
                    text: "SCAN QR CODE TO CONNECT"
                    iconName: "qr_code_scanner"
                    onClicked: screen.homeState.startScan()
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: "WEB SHARE\n(BROWSER)"
                        iconName: "language"
                        onClicked: screen.homeState.openWebShareDialog()
                    }
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: "HOTSPOT MODE\n(NO ROUTER)"
                        iconName: "wifi_tethering"
                        onClicked: screen.hotspotGuideRequested()
                    }
                }
            }

            // Devices connected: the list, what to send them, clipboard sync.
            ColumnLayout {
                Layout.fillWidth: true
                visible: screen.hasDevices
                spacing: 16

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Label {
                        text: "Connected Devices"
                        font.pixelSize: 18
                        font.bold: true
                        color: screen.theme.textPrimary
                        Accessible.role: Accessible.Heading
                    }
                    Badge {
                        text: screen.devices.count
                        textColor: screen.theme.accentLight
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    TextButton {
                        text: "DISCONNECT"
                        iconName: "power_settings_new"
                        color: screen.theme.danger
                        onClicked: screen.homeState.disconnectAll()
                    }
                    TextButton {
                        text: "ADD"
                        iconName: "add"
                        color: screen.theme.accentLight
                        onClicked: screen.addDeviceRequested()
                    }
                }

                Repeater {
                    model: screen.devices
                    DeviceCard {
                        Layout.fillWidth: true
                        onRenameRequested: screen.renameRequested(ip, name)
                        onChatRequested: screen.homeState.startSendText([ip])
                        onFileRequested: screen.homeState.startSendFile([ip])
                        onFolderRequested: screen.homeState.startSendFolder([ip])
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "BROADCAST FILE"
                        iconName: "upload_file"
                        onClicked: screen.homeState.startSendFile(screen.homeState.connectedAddresses())
                    }
                    GlowButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "BROADCAST FOLDER"
                        iconName: "drive_folder_upload"
                        onClicked: screen.homeState.startSendFolder(screen.homeState.connectedAddresses())
                    }
                }

                GlassCard {
                    id: clipboardCard
                    readonly property bool on: screen.homeState.autoSyncClipboard
                    Layout.fillWidth: true
                    backdrop: screen.backdrop
                    borderColor: on ? screen.theme.accent : screen.theme.border
                    contentItem: RowLayout {
                        spacing: 14
                        Icon {
                            name: "sync"
                            color: clipboardCard.on ? screen.theme.accent : screen.theme.inactive
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            RowLayout {
                                spacing: 8
                                Label {
                                    text: "Auto-Sync Clipboard"
                                    font.pixelSize: 15
                                    font.bold: true
                                    color: screen.theme.textPrimary
                                }
                                Badge {
                                    visible: clipboardCard.on
                                    text: "ACTIVE"
                                    textColor: screen.theme.accent
                                    font.pixelSize: 10
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: clipboardCard.on ? "Copy on any device → Auto pastes on peers"
                                                       : "Automatic sync is currently disabled"
                                font.pixelSize: 12
                                color: screen.theme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                        ThemedSwitch {
                            name: "Auto-Sync Clipboard"
                            checked: clipboardCard.on
                            onToggled: screen.homeState.autoSyncClipboard = checked
                        }
                    }
                }
            }

            // Copies of the program heard on the local network, apart from the connected ones.
            ColumnLayout {
                id: nearbySection
                objectName: "nearbyDevices"
                readonly property NearbyDevices model: screen.homeState.nearbyDevices
                readonly property bool listening: model !== null && screen.homeState.discoveryEnabled
                readonly property int heard: model ? model.count : 0
                // How long an empty list waits before it says what usually hides devices.
                property int hintDelay: 10000
                property bool waitedLong: false
                readonly property bool showsHint: heard === 0 && waitedLong

                Layout.fillWidth: true
                // The heading never stands alone: the section shows a device to connect to, or
                // the hint. Devices all connected already are listed with the connected ones.
                visible: listening && (screen.homeState.nearbyOffered > 0 || showsHint)
                spacing: 12

                onHeardChanged: if (heard > 0) waitedLong = false
                onListeningChanged: waitedLong = false

                Timer {
                    interval: nearbySection.hintDelay
                    running: nearbySection.listening && nearbySection.heard === 0
                    onTriggered: nearbySection.waitedLong = true
                }

                Label {
                    text: "Nearby"
                    font.pixelSize: 18
                    font.bold: true
                    color: screen.theme.textPrimary
                    Accessible.role: Accessible.Heading
                }

                Repeater {
                    model: nearbySection.model
                    NearbyDeviceRow {
                        // The registry changes without the row knowing: its count is read so
                        // that a device connected or disconnected hides or shows the row.
                        readonly property bool connected: screen.devices.count >= 0 &&
                                                          screen.devices.indexOf(address) >= 0
                        Layout.fillWidth: true
                        visible: !connected
                        onConnectRequested: screen.homeState.startConnectNearby(deviceId)
                    }
                }

                Label {
                    Layout.fillWidth: true
                    visible: nearbySection.showsHint
                    text: "No device found nearby yet. Finding them needs the same Wi-Fi; a guest network or "
                          + "access-point isolation, a firewall or a VPN usually stops it. The QR code and a "
                          + "typed address always work."
                    font.pixelSize: 12
                    color: screen.theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }

            // A transfer runs.
            GlassCard {
                id: transferCard
                Layout.fillWidth: true
                visible: screen.homeState.isTransferring
                backdrop: screen.backdrop
                contentItem: ColumnLayout {
                    spacing: 12
                    RowLayout {
                        spacing: 10
                        Icon {
                            name: "swap_vert"
                            color: screen.theme.accentLight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "High-Speed Transfer..."
                            font.pixelSize: 15
                            font.bold: true
                            color: screen.theme.textPrimary
                        }
                        Label {
                            objectName: "transferPercent"
                            text: screen.homeState.transferPercent
                            font.pixelSize: 15
                            font.bold: true
                            color: screen.theme.accentLight
                        }
                    }
                    GradientProgressBar {
                        objectName: "transferBar"
                        Layout.fillWidth: true
                        value: screen.homeState.transferProgress
                        Accessible.name: "High-Speed Transfer..."
                    }
                }
            }

            GlassCard {
                Layout.fillWidth: true
                backdrop: screen.backdrop
                tappable: true
                accessibleName: "VIEW TRANSFER HISTORY"
                onTapped: screen.historyRequested()
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        name: "history"
                        color: screen.theme.accentLight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "VIEW TRANSFER HISTORY"
                        font.bold: true
                        font.letterSpacing: 1
                        color: screen.theme.textPrimary
                        Accessible.ignored: true
                    }
                    Icon {
                        name: "chevron_right"
                        color: screen.theme.textSecondary
                    }
                }
            }
        }
    }
}
