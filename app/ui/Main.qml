import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Beamlet.Ui

// The program's window: the home screen with the screens, dialogs and sheets opened from it,
// the floating notifications, and the answers to the program's questions (pickers, the message
// dialog, the connect-by-address screen). The program shows it once it is complete.
ApplicationWindow {
    id: window

    required property HomeScreenState homeState
    required property NotificationFeed notifications
    required property PromptBroker prompts
    readonly property toolkitTheme toolkit: AppThemeController.toolkit
    readonly property appThemeData theme: AppThemeController.currentTheme

    title: "Beamlet"
    x: 10
    y: 10
    width: 1280
    height: 720
    minimumWidth: 420
    minimumHeight: 480
    visible: false
    font.family: toolkit.fontFamily
    color: toolkit.windowBackground
    Material.theme: Material.Dark
    Material.primary: toolkit.primary
    Material.accent: toolkit.primary
    Material.background: toolkit.windowBackground
    Material.foreground: toolkit.onSurface

    StackView {
        id: pages
        anchors.fill: parent
        initialItem: homePage
    }

    Component {
        id: homePage
        HomeScreen {
            homeState: window.homeState
            onThemePickerRequested: themePicker.open()
            onOwnNameRequested: ownNameDialog.open()
            onRenameRequested: (address, name) => {
                renameDialog.address = address
                renameDialog.initialText = name
                renameDialog.open()
            }
            onAddDeviceRequested: addDeviceSheet.open()
            onHotspotGuideRequested: hotspotGuide.open()
            onHistoryRequested: pages.push(historyPage)
        }
    }

    Component {
        id: scannerPage
        ScannerScreen {
            prompts: window.prompts
        }
    }

    Component {
        id: historyPage
        HistoryScreen {
            homeState: window.homeState
            onBackRequested: pages.pop()
        }
    }

    // The program asks; the matching dialog or screen answers.
    Connections {
        target: window.prompts
        function onPendingChanged() {
            window.showPendingPrompt()
        }
    }

    function showPendingPrompt() {
        const pending = prompts.pending
        const scannerOnTop = pages.currentItem instanceof ScannerScreen
        if (pending === PromptBroker.ConnectionText && !scannerOnTop)
            pages.push(scannerPage)
        else if (pending !== PromptBroker.ConnectionText && scannerOnTop)
            pages.pop()
        if (pending === PromptBroker.Files)
            filesDialog.open()
        if (pending === PromptBroker.Folder)
            folderDialog.open()
        if (pending === PromptBroker.Message)
            messageDialog.open()
        else if (messageDialog.opened)
            messageDialog.close()
    }

    FileDialog {
        id: filesDialog
        title: "Choose files to send"
        fileMode: FileDialog.OpenFiles
        onAccepted: window.prompts.answerFiles(selectedFiles)
        onRejected: {
            if (window.prompts.pending === PromptBroker.Files)
                window.prompts.cancel()
        }
    }

    FolderDialog {
        id: folderDialog
        title: "Choose a folder to send"
        onAccepted: window.prompts.answerFolder(selectedFolder)
        onRejected: {
            if (window.prompts.pending === PromptBroker.Folder)
                window.prompts.cancel()
        }
    }

    TextEntryDialog {
        id: messageDialog
        title: "Send Message"
        hint: "Type your message..."
        confirmText: "SEND"
        onConfirmed: text => window.prompts.answerText(text)
        onDismissed: {
            if (window.prompts.pending === PromptBroker.Message)
                window.prompts.cancel()
        }
    }

    // Dialogs and sheets of the home screen.
    Connections {
        target: window.homeState
        function onQrDialogRequested() {
            qrDialog.open()
        }
        function onWebShareDialogRequested(address) {
            webShareDialog.address = address
            webShareDialog.open()
        }
    }

    QrDialog {
        id: qrDialog
        homeState: window.homeState
    }

    WebShareDialog {
        id: webShareDialog
        homeState: window.homeState
    }

    HotspotGuideDialog {
        id: hotspotGuide
    }

    AddDeviceSheet {
        id: addDeviceSheet
        onShowQrCode: window.homeState.openQrDialog()
        onScanQrCode: window.homeState.startScan()
    }

    ThemePickerSheet {
        id: themePicker
        onThemeChosen: preset => {
            // The picture of the window fading out shows the sheet too, so it closes with the
            // fade rather than sliding away under it.
            const faded = preset !== AppThemeController.currentTheme.preset
                          && themeFade.fadeFromCurrentPicture()
            AppThemeController.setTheme(preset)
            if (faded)
                themePicker.closeAtOnce()
            else
                themePicker.close()
        }
    }

    TextEntryDialog {
        id: renameDialog
        property string address
        title: "Rename Device"
        hint: "Enter new name"
        onConfirmed: text => window.homeState.renameDevice(address, text)
    }

    TextEntryDialog {
        id: ownNameDialog
        title: "Change My Device Name"
        hint: "Enter new name"
        backgroundColor: window.theme.entryDialogFill
        initialText: window.homeState.myDeviceName
        onConfirmed: text => window.homeState.changeMyDeviceName(text)
    }

    PairingConsentDialog {
        objectName: "pairingConsent"
        requests: window.homeState.pairingRequests ?? null
    }

    NotificationBar {
        parent: Overlay.overlay
        z: 1000
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        feed: window.notifications
    }

    // Above everything, the sheet the theme is chosen in included.
    ThemeCrossFade {
        id: themeFade
        parent: Overlay.overlay
        z: 2000
        anchors.fill: parent
        duration: AppThemeController.transitionMs
    }
}
