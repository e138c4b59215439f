#pragma once

#include "session/app_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace beamlet {

class ClientPrompts;
class ClipboardMemory;
class DeviceRegistry;
class HistoryList;
class HistoryScreenState;
class Discovery;
class LocalDevice;
class NearbyDevices;
class NetworkWatch;
class PairingRequests;
class TransferDisplay;

namespace client {
class ClipboardWatch;
struct MessageContext;
struct PairingContext;
struct TransferContext;
}  // namespace client

namespace http {
class HttpServer;
}

// The home screen's state: owns the peer server and the collaborators the screen shows (this
// device, the connected devices, the history, the transfer display, the clipboard watch) and
// hands each operation the ones it works with. The window binds to its properties; what only
// the program changes is read-only here.
class HomeScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localIp READ localIp NOTIFY localIpChanged)
    Q_PROPERTY(int port READ port NOTIFY portChanged)
    Q_PROPERTY(QString myDeviceName READ myDeviceName NOTIFY myDeviceNameChanged)
    Q_PROPERTY(beamlet::DeviceRegistry* connectedDevices READ connectedDevices CONSTANT)
    // Devices that asked to join the connected devices and wait for the user's Allow or Deny.
    Q_PROPERTY(beamlet::PairingRequests* pairingRequests READ pairingRequests CONSTANT)
    // The window reads the requests through their own type, not as a plain object.
    Q_MOC_INCLUDE("core/pairing_requests.h")
    Q_PROPERTY(HistoryList* history READ history CONSTANT)
    Q_MOC_INCLUDE("history/history_screen_state.h")
    Q_PROPERTY(bool isTransferring READ isTransferring NOTIFY isTransferringChanged)
    Q_PROPERTY(double transferProgress READ transferProgress NOTIFY transferProgressChanged)
    Q_PROPERTY(bool isQrDialogOpen READ isQrDialogOpen NOTIFY isQrDialogOpenChanged)
    // Writing it is the user's switch: turning sync on also looks at the clipboard at once.
    Q_PROPERTY(bool autoSyncClipboard READ autoSyncClipboard WRITE switchAutoSyncClipboard NOTIFY
                   autoSyncClipboardChanged)
    Q_PROPERTY(bool isBroadcastingClipboard READ isBroadcastingClipboard NOTIFY
                   isBroadcastingClipboardChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverChanged)
    // What the window shows of this device's address; each is empty while no address is known.
    // The pairing link of the QR codes: ":{port}" only when the port is not 8080.
    Q_PROPERTY(QString connectionLink READ connectionLink NOTIFY addressChanged)
    // Where a browser opens the share page: "http://{localIp}:{port}".
    Q_PROPERTY(QString browserAddress READ browserAddress NOTIFY addressChanged)
    // "{localIp}:{port}".
    Q_PROPERTY(QString hostAndPort READ hostAndPort NOTIFY addressChanged)
    // Copies of the program heard on the local network; empty while discovery is off.
    Q_PROPERTY(beamlet::NearbyDevices* nearbyDevices READ nearbyDevices CONSTANT)
    Q_MOC_INCLUDE("discovery/nearby_devices.h")
    // The nearby devices not connected yet: those the home screen offers to connect to.
    Q_PROPERTY(int nearbyOffered READ nearbyOffered NOTIFY nearbyOfferedChanged)
    // The user's switch: announce this device and list nearby ones. Saved; on by default.
    Q_PROPERTY(bool discoveryEnabled READ discoveryEnabled WRITE switchDiscovery NOTIFY
                   discoveryEnabledChanged)
    // The transfer card's percentage, one decimal: "12.3%".
    Q_PROPERTY(QString transferPercent READ transferPercent NOTIFY transferProgressChanged)

public:
    explicit HomeScreenState(AppServices services, QObject* parent = nullptr);
    // Disposal: the clipboard watch stops and the server is closed, dropping open connections.
    ~HomeScreenState() override;

    // Start-up: name loading, server start and clipboard watch, none awaited.
    void start();
    // The application came back to the foreground.
    void onResumed();

    QCoro::Task<> loadMyDeviceName();
    QCoro::Task<> initServer();
    // Starts the server unless it runs or is starting; finishes once it has started (or failed).
    QCoro::Task<> ensureServerRunning();
    QCoro::Task<> refreshLocalIp();
    // After a network change: the best address now, or none when there is none.
    QCoro::Task<> followNetwork();

    const AppServices& services() const { return m_services; }

    // The collaborators, for the server start, the route table and the console.
    LocalDevice& localDevice() const { return *m_self; }
    DeviceRegistry& devices() const { return *m_devices; }
    DeviceRegistry* connectedDevices() const { return m_devices; }
    PairingRequests* pairingRequests() const { return m_pairingRequests; }
    HistoryList* history() const { return m_history; }
    // The state of a history screen opening now, on this session's history and services. It
    // belongs to `screen` and goes with it, so its actions stop reporting once the screen closed.
    Q_INVOKABLE HistoryScreenState* makeHistoryScreenState(QObject* screen);
    TransferDisplay& transfer() const { return *m_transfer; }
    ClipboardMemory& clipboardMemory() const { return *m_clipboardMemory; }
    client::ClipboardWatch& clipboardWatch() const { return *m_clipboardWatch; }
    RemoteControlHooks& remote() const { return *m_remote; }

    // Null where this run may not use discovery (see AppServices::discovery).
    NearbyDevices* nearbyDevices() const;
    int nearbyOffered() const;
    bool discoveryAvailable() const { return m_discovery != nullptr; }
    bool discoveryEnabled() const { return m_discoveryEnabled; }
    // Saves the choice, then starts announcing or says bye and empties the list. Returns false
    // when the choice could not be saved (it still applies to this run).
    bool switchDiscovery(bool on);
    // Connects to a nearby device exactly as typing its address would.
    Q_INVOKABLE void startConnectNearby(const QString& deviceId);

    QString localIp() const;  // empty: none chosen
    // The configured port until the server start reports the one it bound (port 0 in the
    // settings means "any free port"); set before the server is announced.
    int port() const;

    QString myDeviceName() const;
    // This device's name as shown and announced, not saved (the saved one is read at start).
    void setMyDeviceName(const QString& name);
    // The user's new own name: trimmed, saved, then shown; a blank name changes nothing. Returns
    // whether the name changed (false also when it could not be saved).
    Q_INVOKABLE bool changeMyDeviceName(const QString& name);
    // A connected device's new name, on this device only; an empty name changes nothing. Devices
    // are named by address: rows shift while a dialog is open.
    Q_INVOKABLE void renameDevice(const QString& address, const QString& name);
    // Removes one connected device; it has to ask again to come back.
    Q_INVOKABLE void forgetDevice(const QString& address);
    // Empties the device list at once; the peers are not told.
    Q_INVOKABLE void disconnectAll();

    bool isTransferring() const;
    double transferProgress() const;
    QString transferPercent() const;

    QString connectionLink() const;
    QString browserAddress() const;
    QString hostAndPort() const;

    bool isQrDialogOpen() const { return m_isQrDialogOpen; }
    // The window closed the pairing QR dialog.
    Q_INVOKABLE void qrDialogClosed() { setQrDialogOpen(false); }
    // A pairing closes the pairing QR dialog, also one still being prepared.
    void closeTopDialog();

    // The pairing QR dialog: marked open at once, then a newer local address is looked for, and
    // the window is asked to show it (qrDialogRequested) unless the screen closed or a pairing
    // closed it meanwhile. The window marks it closed again.
    QCoro::Task<> prepareQrDialog();
    Q_INVOKABLE void openQrDialog();
    // The web share dialog (webShareDialogRequested with the browser address). Without any
    // local address, even after looking again, a notification says so instead.
    QCoro::Task<> prepareWebShareDialog();
    Q_INVOKABLE void openWebShareDialog();
    // Puts the address the web share dialog shows on the clipboard and says so.
    QCoro::Task<> copyBrowserAddress(const QString& address);
    Q_INVOKABLE void startCopyBrowserAddress(const QString& address);

    bool autoSyncClipboard() const;
    // The user's switch: turning sync on looks at the clipboard at once.
    void switchAutoSyncClipboard(bool on);
    bool isBroadcastingClipboard() const;
    std::optional<QString> lastClipboardText() const;
    // Insertion-ordered, at most 50, oldest first.
    const QStringList& recentClipboards() const;

    // The client operations, for the window's buttons and the headless console. They ask the
    // user through `prompts()` and never throw.
    void setPrompts(std::shared_ptr<ClientPrompts> prompts) { m_prompts = std::move(prompts); }
    std::shared_ptr<ClientPrompts> prompts() const { return m_prompts; }
    QCoro::Task<> notifyConnection(const QString& text);
    QCoro::Task<> handleScan();
    QCoro::Task<> sendFile(const QStringList& targets);
    QCoro::Task<> sendFolder(const QStringList& targets);
    QCoro::Task<> sendText(const QStringList& targets);
    // One clipboard check, as the watch runs it every second.
    QCoro::Task<> runClipboardCheck();
    // The "ip" fields of the connected devices, in order: the targets of a broadcast.
    Q_INVOKABLE QStringList connectedAddresses() const;

    // The same operations for the window: started, not awaited.
    Q_INVOKABLE void startConnect(const QString& text);
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void startSendFile(const QStringList& targets);
    Q_INVOKABLE void startSendFolder(const QStringList& targets);
    Q_INVOKABLE void startSendText(const QStringList& targets);

    http::HttpServer* server() const { return m_server.get(); }
    bool serverRunning() const { return m_server != nullptr; }
    void setServer(std::unique_ptr<http::HttpServer> server);

Q_SIGNALS:
    void localIpChanged();
    void portChanged();
    void myDeviceNameChanged();
    void connectedDevicesChanged();
    void isTransferringChanged();
    void transferProgressChanged();
    void isQrDialogOpenChanged();
    void autoSyncClipboardChanged();
    void isBroadcastingClipboardChanged();
    void serverChanged();
    void addressChanged();
    void discoveryEnabledChanged();
    void nearbyOfferedChanged();
    void closeTopDialogRequested();
    void qrDialogRequested();
    void webShareDialogRequested(const QString& address);
    // A server start ended, whether it started the server or not.
    void serverStartEnded();

private:
    void setQrDialogOpen(bool open);

    client::PairingContext pairingContext();
    client::TransferContext transferContext();
    client::MessageContext messageContext();
    void applyDiscovery();
    void onNetworkChanged();

    AppServices m_services;
    // Children of this object: they go with it, and every operation holding one of them
    // through a QPointer sees that the screen closed.
    LocalDevice* m_self;
    DeviceRegistry* m_devices;
    PairingRequests* m_pairingRequests;
    HistoryList* m_history;
    TransferDisplay* m_transfer;
    ClipboardMemory* m_clipboardMemory;
    client::ClipboardWatch* m_clipboardWatch;
    std::shared_ptr<RemoteControlHooks> m_remote;
    std::unique_ptr<http::HttpServer> m_server;
    Discovery* m_discovery = nullptr;
    bool m_discoveryEnabled = true;
    NetworkWatch* m_networkWatch;
    bool m_isQrDialogOpen = false;
    bool m_serverStarting = false;
    std::shared_ptr<ClientPrompts> m_prompts;
};

}  // namespace beamlet
