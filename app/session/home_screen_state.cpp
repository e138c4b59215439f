#include "session/home_screen_state.h"

#include "client/peer_client.h"
#include "core/prompts.h"

#include "core/device_identity.h"
#include "core/local_address.h"
#include "core/log_line.h"
#include "core/preferences.h"
#include "http/http_server.h"
#include "session/server_start.h"

#include <QTimer>

namespace beamlet {

HomeScreenState::HomeScreenState(AppServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_myDeviceName(defaultDeviceName()) {
    connect(&m_devices, &DeviceRegistry::changed, this, &HomeScreenState::connectedDevicesChanged);
}

HomeScreenState::~HomeScreenState() {
    if (m_clipboardTimer) m_clipboardTimer->stop();
    // Closed here, while every member is still intact, so that handlers woken by the dropped
    // connections still find a whole state object.
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
}

void HomeScreenState::start() {
    // Started in this order and none awaited: they interleave on the event loop.
    loadMyDeviceName();
    initServer();
    initClipboardState();
    startClipboardMonitor();
}

void HomeScreenState::onResumed() {
    if (!m_server)
        initServer();
    else
        refreshLocalIp();
    if (m_autoSyncClipboard) checkClipboardNow();
}

QCoro::Task<> HomeScreenState::loadMyDeviceName() {
    try {
        setMyDeviceName(preferences::storedDeviceName().value_or(defaultDeviceName()));
    } catch (const std::exception&) {
        // Unreadable preferences: the current name stays.
    }
    co_return;
}

QCoro::Task<> HomeScreenState::initServer() {
    QPointer<HomeScreenState> self(this);
    try {
        co_await startPeerServer(self);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Error starting server: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        logLine(QStringLiteral("Error starting server: unknown error"));
    }
}

QCoro::Task<> HomeScreenState::refreshLocalIp() {
    QPointer<HomeScreenState> self(this);
    // Held here so the environment outlives this state should the screen close meanwhile.
    const std::shared_ptr<NetworkEnvironment> network = m_services.network;
    if (!network) co_return;
    const std::optional<QString> ip = co_await getBestLocalIp(*network);
    if (!self || !ip) co_return;
    self->setLocalIp(*ip);
}

void HomeScreenState::initClipboardState() {
    client::initClipboardState(this);
}

void HomeScreenState::startClipboardMonitor() {
    if (m_clipboardTimer) m_clipboardTimer->stop();
    delete m_clipboardTimer;
    // Runs every second whether sync is on or off; each check finds out whether to act.
    m_clipboardTimer = new QTimer(this);
    m_clipboardTimer->setInterval(1000);
    connect(m_clipboardTimer, &QTimer::timeout, this, &HomeScreenState::checkClipboardNow);
    m_clipboardTimer->start();
}

void HomeScreenState::checkClipboardNow() {
    client::checkClipboardNow(this);
}

QCoro::Task<> HomeScreenState::runClipboardCheck() {
    return client::checkClipboardNow(this);
}

QCoro::Task<> HomeScreenState::notifyConnection(const QString& text) {
    return client::notifyConnection(this, text);
}

QCoro::Task<> HomeScreenState::handleScan() {
    return client::handleScan(this);
}

QCoro::Task<> HomeScreenState::sendFile(const QStringList& targets) {
    return client::sendFile(this, targets);
}

QCoro::Task<> HomeScreenState::sendFolder(const QStringList& targets) {
    return client::sendFolder(this, targets);
}

QCoro::Task<> HomeScreenState::sendText(const QStringList& targets) {
    return client::sendText(this, targets);
}

QStringList HomeScreenState::connectedAddresses() const {
    QStringList addresses;
    for (const DeviceRecord& device : m_devices.devices()) addresses.append(device.ip);
    return addresses;
}

void HomeScreenState::switchAutoSyncClipboard(bool on) {
    setAutoSyncClipboard(on);
    if (on) checkClipboardNow();
}

void HomeScreenState::setLocalIp(const QString& ip) {
    if (m_localIp == ip) return;
    m_localIp = ip;
    Q_EMIT localIpChanged();
}

void HomeScreenState::setMyDeviceName(const QString& name) {
    if (m_myDeviceName == name) return;
    m_myDeviceName = name;
    Q_EMIT myDeviceNameChanged();
}

void HomeScreenState::setTransferring(bool value) {
    if (m_isTransferring == value) return;
    m_isTransferring = value;
    Q_EMIT isTransferringChanged();
}

void HomeScreenState::setTransferProgress(double value) {
    if (m_transferProgress == value) return;
    m_transferProgress = value;
    Q_EMIT transferProgressChanged();
}

void HomeScreenState::setQrDialogOpen(bool open) {
    if (m_isQrDialogOpen == open) return;
    m_isQrDialogOpen = open;
    Q_EMIT isQrDialogOpenChanged();
}

void HomeScreenState::setAutoSyncClipboard(bool on) {
    if (m_autoSyncClipboard == on) return;
    m_autoSyncClipboard = on;
    Q_EMIT autoSyncClipboardChanged();
}

void HomeScreenState::setBroadcastingClipboard(bool value) {
    if (m_isBroadcastingClipboard == value) return;
    m_isBroadcastingClipboard = value;
    Q_EMIT isBroadcastingClipboardChanged();
}

void HomeScreenState::addToRecentClipboards(const QString& text) {
    // A set in insertion order: a text seen again keeps its original place.
    if (m_recentClipboards.contains(text)) return;
    m_recentClipboards.append(text);
    while (m_recentClipboards.size() > kMaxRecentClipboards) m_recentClipboards.removeFirst();
}

void HomeScreenState::setServer(std::unique_ptr<http::HttpServer> server) {
    if (!server && !m_server) return;
    m_server = std::move(server);
    Q_EMIT serverChanged();
}

}  // namespace beamlet
