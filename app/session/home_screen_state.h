#pragma once

#include "core/device_registry.h"
#include "session/app_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QTimer;

namespace beamlet {

class ClientPrompts;

namespace http {
class HttpServer;
}

// The home screen's state: owns the peer server, the announced address, this device's name, the
// connected devices, the transfer display and the clipboard memory. The window binds to its
// properties; handlers hold it through a QPointer and check it after every suspension.
class HomeScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localIp READ localIp NOTIFY localIpChanged)
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(
        QString myDeviceName READ myDeviceName WRITE setMyDeviceName NOTIFY myDeviceNameChanged)
    Q_PROPERTY(
        QVariantList connectedDevices READ connectedDevicesList NOTIFY connectedDevicesChanged)
    Q_PROPERTY(
        bool isTransferring READ isTransferring WRITE setTransferring NOTIFY isTransferringChanged)
    Q_PROPERTY(double transferProgress READ transferProgress WRITE setTransferProgress NOTIFY
                   transferProgressChanged)
    Q_PROPERTY(
        bool isQrDialogOpen READ isQrDialogOpen WRITE setQrDialogOpen NOTIFY isQrDialogOpenChanged)
    Q_PROPERTY(bool autoSyncClipboard READ autoSyncClipboard WRITE setAutoSyncClipboard NOTIFY
                   autoSyncClipboardChanged)
    Q_PROPERTY(bool isBroadcastingClipboard READ isBroadcastingClipboard NOTIFY
                   isBroadcastingClipboardChanged)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverChanged)

public:
    static constexpr int kMaxRecentClipboards = 50;

    explicit HomeScreenState(AppServices services, QObject* parent = nullptr);
    // Disposal: the clipboard watch stops and the server is closed, dropping open connections.
    ~HomeScreenState() override;

    // Start-up: name loading, server start and clipboard watch, none awaited.
    void start();
    // The application came back to the foreground.
    void onResumed();

    QCoro::Task<> loadMyDeviceName();
    QCoro::Task<> initServer();
    QCoro::Task<> refreshLocalIp();

    const AppServices& services() const { return m_services; }

    QString localIp() const { return m_localIp; }  // empty: none chosen
    void setLocalIp(const QString& ip);
    // The configured port until the server start reports the port it actually bound (port 0
    // in the settings means "any free port").
    int port() const { return m_boundHttpPort != 0 ? m_boundHttpPort : m_services.httpPort; }
    void setBoundHttpPort(quint16 port) { m_boundHttpPort = port; }

    QString myDeviceName() const { return m_myDeviceName; }
    void setMyDeviceName(const QString& name);

    DeviceRegistry& devices() { return m_devices; }
    QVariantList connectedDevicesList() const { return m_devices.toVariantList(); }

    bool isTransferring() const { return m_isTransferring; }
    void setTransferring(bool value);
    double transferProgress() const { return m_transferProgress; }
    void setTransferProgress(double value);

    bool isQrDialogOpen() const { return m_isQrDialogOpen; }
    void setQrDialogOpen(bool open);
    // Asks the window to close the dialog on top (the pairing QR dialog).
    void closeTopDialog() { Q_EMIT closeTopDialogRequested(); }

    bool autoSyncClipboard() const { return m_autoSyncClipboard; }
    void setAutoSyncClipboard(bool on);
    bool isBroadcastingClipboard() const { return m_isBroadcastingClipboard; }
    void setBroadcastingClipboard(bool value);

    std::optional<QString> lastClipboardText() const { return m_lastClipboardText; }
    void setLastClipboardText(const QString& text) { m_lastClipboardText = text; }
    // Insertion-ordered, at most kMaxRecentClipboards, oldest first.
    const QStringList& recentClipboards() const { return m_recentClipboards; }
    void addToRecentClipboards(const QString& text);

    // The client operations, for the window's buttons and the headless console. They ask the
    // user through `prompts()` and never throw.
    void setPrompts(std::shared_ptr<ClientPrompts> prompts) { m_prompts = std::move(prompts); }
    std::shared_ptr<ClientPrompts> prompts() const { return m_prompts; }
    QCoro::Task<> notifyConnection(const QString& text);
    QCoro::Task<> handleScan();
    QCoro::Task<> sendFile(const QStringList& targets);
    QCoro::Task<> sendFolder(const QStringList& targets);
    QCoro::Task<> sendText(const QStringList& targets);
    // The "ip" fields of the connected devices, in order: the targets of a broadcast.
    QStringList connectedAddresses() const;
    // The user's switch: turning sync on looks at the clipboard at once.
    void switchAutoSyncClipboard(bool on);
    // One clipboard check, as the watch runs it every second.
    QCoro::Task<> runClipboardCheck();

    http::HttpServer* server() const { return m_server.get(); }
    bool serverRunning() const { return m_server != nullptr; }
    void setServer(std::unique_ptr<http::HttpServer> server);

Q_SIGNALS:
    void localIpChanged();
    void myDeviceNameChanged();
    void connectedDevicesChanged();
    void isTransferringChanged();
    void transferProgressChanged();
    void isQrDialogOpenChanged();
    void autoSyncClipboardChanged();
    void isBroadcastingClipboardChanged();
    void serverChanged();
    void closeTopDialogRequested();

private:
    // The first clipboard read and the one-second watch; neither is awaited.
    void initClipboardState();
    void startClipboardMonitor();
    void checkClipboardNow();

    AppServices m_services;
    DeviceRegistry m_devices;
    std::unique_ptr<http::HttpServer> m_server;
    QString m_localIp;
    QString m_myDeviceName;
    bool m_isTransferring = false;
    double m_transferProgress = 0.0;
    bool m_isQrDialogOpen = false;
    bool m_autoSyncClipboard = true;
    bool m_isBroadcastingClipboard = false;
    std::optional<QString> m_lastClipboardText;
    QStringList m_recentClipboards;
    quint16 m_boundHttpPort = 0;
    std::shared_ptr<ClientPrompts> m_prompts;
    QTimer* m_clipboardTimer = nullptr;  // child of this object
};

}  // namespace beamlet
