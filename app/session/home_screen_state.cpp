/*
 * Runs the session behind the home screen: it creates the device, history, transfer and clipboard
 * objects, passes their changes on as its own signals, and keeps the peer server and discovery in
 * step. Installing a server emits serverChanged, which in turn starts discovery, so nothing is
 * announced before there is a server to reach. User operations get a context built from the shared
 * members, and the window's variants run them detached. Since the screen can be destroyed while a
 * coroutine is suspended, code after a wait checks a QPointer before it touches the screen or its
 * children.
 */
#include "session/home_screen_state.h"

#include "client/clipboard_watch.h"
#include "client/connection_link.h"
#include "client/messaging.h"
#include "client/pairing.h"
#include "client/transfer.h"
#include "core/clipboard_memory.h"
#include "core/device_identity.h"
#include "core/device_registry.h"
#include "core/local_device.h"
#include "core/log_line.h"
#include "core/network_watch.h"
#include "core/pairing_requests.h"
#include "core/percent_text.h"
#include "core/preferences.h"
#include "core/transfer_display.h"
#include "discovery/discovery.h"
#include "discovery/nearby_devices.h"
#include "history/history_list.h"
#include "history/history_screen_state.h"
#include "http/http_server.h"
#include "remote/remote_control.h"
#include "server/firewall.h"
#include "session/server_start.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace beamlet {

namespace {

// Runs an operation started from the window: nobody awaits it, so nothing may escape it.
void startDetached(QCoro::Task<> task) {
    // The task is handed over as a parameter, not a capture: parameters move into the coroutine
    // frame, while captures would vanish with this temporary lambda at the end of the statement,
    // before a suspended task resumes.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Unexpected error: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            logLine(QStringLiteral("Unexpected error"));
        }
    }(std::move(task));
}

// A task with nothing to do, for callers that must return one although the screen is gone.
QCoro::Task<> finished() {
    co_return;
}

}  // namespace

// Members are initialised in the order the class declares them, and several rely on it: m_services
// comes first because the port and the watch interval are read from it after the parameter was
// moved away, and m_devices precedes the pairing requests that work on it.
HomeScreenState::HomeScreenState(AppServices services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_self(new LocalDevice(defaultDeviceName(), m_services.httpPort, this)),
      m_devices(new DeviceRegistry(this)),
      m_pairingRequests(new PairingRequests(m_devices, {}, {}, this)),
      m_history(new HistoryList(this)),
      m_transfer(new TransferDisplay(this)),
      m_clipboardMemory(new ClipboardMemory(this)),
      m_networkWatch(new NetworkWatch(m_services.timings.networkWatch, this)) {
    // Without settings the pointer stays null, and that null is what the other methods test to
    // learn that this run has no discovery.
    if (m_services.discovery) m_discovery = new Discovery(*m_services.discovery, m_self, this);
    m_clipboardWatch = new client::ClipboardWatch(
        {m_services.clipboard, m_services.notifier, m_clipboardMemory, m_devices, m_self, m_history,
         m_services.timings.clipboardWatch},
        this);
    // Remote commands are carried out for this screen's connected devices only; the filter
    // holds the list weakly, so it knows nobody once the screen closed.
    const SenderFilter isKnownSender = knownDeviceFilter(m_devices);
    // Without a factory the plain hooks object takes the place, so the handler below can call
    // m_remote without a null check.
    m_remote = m_services.makeRemote ? m_services.makeRemote(isKnownSender)
                                     : std::make_shared<RemoteControlHooks>();

    connect(m_self, &LocalDevice::localIpChanged, this, &HomeScreenState::localIpChanged);
    connect(m_self, &LocalDevice::portChanged, this, &HomeScreenState::portChanged);
    // The link, the browser address and the host-and-port text are built from both address and
    // port, so a change of either one has to refresh them.
    connect(m_self, &LocalDevice::localIpChanged, this, &HomeScreenState::addressChanged);
    connect(m_self, &LocalDevice::portChanged, this, &HomeScreenState::addressChanged);
    connect(m_self, &LocalDevice::nameChanged, this, &HomeScreenState::myDeviceNameChanged);
    connect(m_devices, &DeviceRegistry::changed, this, &HomeScreenState::connectedDevicesChanged);
    // The number of offered devices is the nearby list minus the connected ones; it can change
    // from either side, hence the second connection to the same signal below.
    connect(m_devices, &DeviceRegistry::changed, this, &HomeScreenState::nearbyOfferedChanged);
    if (m_discovery)
        connect(m_discovery->devices(), &NearbyDevices::changed, this,
                &HomeScreenState::nearbyOfferedChanged);
    // An open remote page learns at once that it was allowed or forgotten.
    connect(m_devices, &DeviceRegistry::changed, this, [this] { m_remote->sendersChanged(); });
    // An allowed pairing closes the pairing dialog, so the user sees the new device at once.
    connect(m_pairingRequests, &PairingRequests::pairingAllowed, this,
            &HomeScreenState::closeTopDialog);
    connect(m_transfer, &TransferDisplay::isTransferringChanged, this,
            &HomeScreenState::isTransferringChanged);
    connect(m_transfer, &TransferDisplay::progressChanged, this,
            &HomeScreenState::transferProgressChanged);
    connect(m_clipboardWatch, &client::ClipboardWatch::autoSyncChanged, this,
            &HomeScreenState::autoSyncClipboardChanged);
    connect(m_clipboardWatch, &client::ClipboardWatch::broadcastingChanged, this,
            &HomeScreenState::isBroadcastingClipboardChanged);
    // Announced once the server runs: the port it bound is part of the announcement.
    connect(this, &HomeScreenState::serverChanged, this, &HomeScreenState::applyDiscovery);
    connect(m_networkWatch, &NetworkWatch::changed, this, &HomeScreenState::onNetworkChanged);
}

HomeScreenState::~HomeScreenState() {
    m_clipboardWatch->stop();
    // Peers forget this device at once rather than after the expiry.
    if (m_discovery) m_discovery->stop();
    // Closed here, while every member is still intact, so that handlers woken by the dropped
    // connections still find whole collaborators.
    if (m_server) {
        m_server->close();
        // Reset directly rather than through setServer, so no serverChanged is emitted from a
        // screen that is being destroyed. Leaving the server to the member destructors would close
        // it only after this body, when parts of the state are already going away.
        m_server.reset();
    }
}

void HomeScreenState::start() {
    // Started in this order and none awaited: they interleave on the event loop.
    loadMyDeviceName();
    try {
        // Read before the server start, because the serverChanged it leads to consults this flag:
        // read later, a device whose user switched discovery off could still be announced.
        m_discoveryEnabled = preferences::storedDiscoveryEnabled().value_or(true);
    } catch (const std::exception&) {
        // Unreadable preferences: discovery stays on, its default.
    }
    initServer();
    m_clipboardWatch->start();
    m_networkWatch->start();
}

NearbyDevices* HomeScreenState::nearbyDevices() const {
    return m_discovery ? m_discovery->devices() : nullptr;
}

int HomeScreenState::nearbyOffered() const {
    const NearbyDevices* nearby = nearbyDevices();
    if (!nearby) return 0;
    // Devices are matched by their link: with three heard and one of them already connected, the
    // result is 2.
    return int(std::count_if(
        nearby->devices().cbegin(), nearby->devices().cend(),
        [this](const NearbyDevice& device) { return !m_devices->isKnown(device.link()); }));
}

// Saving and applying are independent: a failed save is logged and reported by the return value,
// yet the switch still takes effect. Repeating the current value saves it again but neither
// restarts discovery nor emits a signal.
bool HomeScreenState::switchDiscovery(bool on) {
    bool saved = true;
    try {
        preferences::saveDiscoveryEnabled(on);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Cannot save the discovery setting: ") +
                QString::fromUtf8(error.what()));
        saved = false;
    }
    if (m_discoveryEnabled != on) {
        m_discoveryEnabled = on;
        applyDiscovery();
        Q_EMIT discoveryEnabledChanged();
    }
    return saved;
}

// Brings discovery in line with the current state instead of toggling it, so it can be called
// after any change: it runs only while the user wants it and a server exists. Both serverChanged
// and the user's switch lead here.
void HomeScreenState::applyDiscovery() {
    if (!m_discovery) return;
    if (!m_discoveryEnabled || !m_server) {
        m_discovery->stop();
        return;
    }
    if (m_discovery->isRunning()) return;
    // A failed start is logged and the session goes on without nearby devices; the next
    // serverChanged or flip of the switch tries again.
    if (!m_discovery->start()) {
        // The settings can be dereferenced here, as m_discovery is created only when they are
        // present.
        logLine(QStringLiteral("Nearby devices are not available: UDP port %1: %2")
                    .arg(m_services.discovery->port)
                    .arg(m_discovery->errorString()));
        return;
    }
    if (m_services.openFirewall) {
        try {
            openDiscoveryFirewallPort(m_discovery->boundPort());
        } catch (...) {
            // Best effort, like the server's rule.
        }
    }
}

void HomeScreenState::onNetworkChanged() {
    // The address shown and announced follows the network; discovery speaks on the new one.
    followNetwork();
    if (m_discovery) m_discovery->refreshInterfaces();
}

// Watches the device rather than the whole screen, since that is all it touches after the wait.
// The local shared pointer keeps the network environment alive until the lookup ends, even if
// m_services is destroyed meanwhile.
QCoro::Task<> HomeScreenState::followNetwork() {
    const QPointer<LocalDevice> self = m_self;
    const std::shared_ptr<NetworkEnvironment> network = m_services.network;
    if (!network) co_return;
    const std::optional<QString> ip = co_await getBestLocalIp(*network);
    if (!self) co_return;
    // Unlike a refresh, a network change may take the address away: the screens then wait
    // for a network again instead of showing an address nobody can reach.
    self->setLocalIp(ip.value_or(QString()));
}

void HomeScreenState::startConnectNearby(const QString& deviceId) {
    const NearbyDevices* nearby = nearbyDevices();
    // The id is looked up at the moment of the call, so a device that has left the list since it
    // was shown is passed over.
    const NearbyDevice* device = nearby ? nearby->find(deviceId) : nullptr;
    if (device) startConnect(device->link());
}

void HomeScreenState::onResumed() {
    // A start that failed earlier gets another try when the application returns. With a server
    // running or on its way, only the address is looked up again, as the network may have changed
    // in the meantime.
    if (!m_server && !m_serverStarting)
        initServer();
    else
        refreshLocalIp();
    // Looks at once instead of waiting for the next tick of the watch, which can be up to a full
    // interval away.
    if (autoSyncClipboard()) m_clipboardWatch->checkNow();
}

// Contains no wait, so despite its type the name is already set when the call returns; start()
// thereby has it in place before the server start begins. Without a stored name the default one is
// used.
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
    // One start at a time: a second would bind the same ports and replace the first's server.
    if (m_serverStarting) {
        // A later caller waits for the start in progress and returns with it. It is not told the
        // outcome, so whoever needs the server must look at m_server afterwards.
        co_await qCoro(this, &HomeScreenState::serverStartEnded);
        co_return;
    }
    // Set before the first wait, which leaves no gap on the event loop for a second start to slip
    // through.
    m_serverStarting = true;
    try {
        co_await startPeerServer(self);
    } catch (const std::exception& error) {
        // Errors end here because the flag must be cleared in every case: an exception leaving
        // this function would keep m_serverStarting set, and later callers would wait for a signal
        // that never comes.
        logLine(QStringLiteral("Error starting server: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        logLine(QStringLiteral("Error starting server: unknown error"));
    }
    // The screen may have been destroyed during the start; its members must not be touched before
    // this check.
    if (!self) co_return;
    // Cleared before the signal, so a waiter woken by it can begin a new start after a failed one.
    m_serverStarting = false;
    Q_EMIT serverStartEnded();
}

// Returns at once when the server runs and joins a start already in progress through initServer. A
// failed start does not throw; it shows as m_server still being null.
QCoro::Task<> HomeScreenState::ensureServerRunning() {
    if (!m_server) co_await initServer();
}

QCoro::Task<> HomeScreenState::refreshLocalIp() {
    const QPointer<LocalDevice> self = m_self;
    // Held here so the environment outlives this state should the screen close meanwhile.
    const std::shared_ptr<NetworkEnvironment> network = m_services.network;
    if (!network) co_return;
    const std::optional<QString> ip = co_await getBestLocalIp(*network);
    // Finding no address keeps the last known one, whereas followNetwork clears it.
    if (!self || !ip) co_return;
    self->setLocalIp(*ip);
}

QString HomeScreenState::localIp() const {
    return m_self->localIp();
}

int HomeScreenState::port() const {
    return m_self->port();
}

QString HomeScreenState::myDeviceName() const {
    return m_self->name();
}

void HomeScreenState::closeTopDialog() {
    if (!m_isQrDialogOpen) return;
    // Clearing the flag is what stops a dialog still in preparation: prepareQrDialog looks at it
    // after its address lookup and then does not ask the window to show anything.
    setQrDialogOpen(false);
    Q_EMIT closeTopDialogRequested();
}

void HomeScreenState::setMyDeviceName(const QString& name) {
    m_self->setName(name);
}

bool HomeScreenState::changeMyDeviceName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return false;
    // Saved before it is shown, so a failure leaves the old name both on screen and in the
    // preferences. "  Desk " becomes "Desk", and a name of blanks alone is turned down above.
    try {
        preferences::saveDeviceName(trimmed);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Cannot save the device name: ") + QString::fromUtf8(error.what()));
        return false;
    }
    setMyDeviceName(trimmed);
    return true;
}

void HomeScreenState::renameDevice(const QString& address, const QString& name) {
    // Not trimmed: a name of spaces is a name.
    if (name.isEmpty()) return;
    // The row is found at the time of the call and used immediately. A device removed while the
    // dialog was open gives a negative row, and nothing is renamed.
    const int row = m_devices->indexOf(address);
    if (row >= 0) m_devices->rename(row, name);
}

void HomeScreenState::forgetDevice(const QString& address) {
    const int row = m_devices->indexOf(address);
    if (row >= 0) m_devices->removeAt(row);
}

void HomeScreenState::disconnectAll() {
    m_devices->clear();
}

bool HomeScreenState::isTransferring() const {
    return m_transfer->isTransferring();
}

double HomeScreenState::transferProgress() const {
    return m_transfer->progress();
}

QString HomeScreenState::transferPercent() const {
    return percentText(m_transfer->progress());
}

QString HomeScreenState::connectionLink() const {
    const QString ip = localIp();
    // The namespace is spelled out because this method hides the free function of the same name;
    // unqualified, the call would find the member, which takes no arguments.
    return ip.isEmpty() ? QString() : beamlet::connectionLink(ip, port());
}

QString HomeScreenState::browserAddress() const {
    const QString endpoint = hostAndPort();
    return endpoint.isEmpty() ? QString() : QStringLiteral("http://") + endpoint;
}

QString HomeScreenState::hostAndPort() const {
    const QString ip = localIp();
    return ip.isEmpty() ? QString() : ip + QLatin1Char(':') + QString::number(port());
}

void HomeScreenState::setQrDialogOpen(bool open) {
    // Only a real change is signalled: when a pairing closes the dialog and the window then
    // reports it closed as well, the second call does nothing.
    if (m_isQrDialogOpen == open) return;
    m_isQrDialogOpen = open;
    Q_EMIT isQrDialogOpenChanged();
}

bool HomeScreenState::autoSyncClipboard() const {
    return m_clipboardWatch->autoSync();
}

void HomeScreenState::switchAutoSyncClipboard(bool on) {
    m_clipboardWatch->switchAutoSync(on);
}

bool HomeScreenState::isBroadcastingClipboard() const {
    return m_clipboardWatch->isBroadcasting();
}

std::optional<QString> HomeScreenState::lastClipboardText() const {
    return m_clipboardMemory->lastText();
}

const QStringList& HomeScreenState::recentClipboards() const {
    return m_clipboardMemory->recent();
}

QCoro::Task<> HomeScreenState::prepareQrDialog() {
    const QPointer<HomeScreenState> self(this);
    // Marked open before the wait, so that a pairing allowed during the lookup finds an open
    // dialog to close.
    setQrDialogOpen(true);
    co_await refreshLocalIp();
    // A pairing meanwhile closed it before it was shown.
    if (!self || !m_isQrDialogOpen) co_return;
    Q_EMIT qrDialogRequested();
}

void HomeScreenState::openQrDialog() {
    startDetached(prepareQrDialog());
}

QCoro::Task<> HomeScreenState::prepareWebShareDialog() {
    const QPointer<HomeScreenState> self(this);
    // Looked for only when none is known: a known address is shown as it is.
    if (localIp().isEmpty()) co_await refreshLocalIp();
    if (!self) co_return;
    // Asked again because the refresh reports no result and leaves the address empty when it finds
    // none.
    if (localIp().isEmpty()) {
        Notification waiting;
        waiting.text = QStringLiteral("Waiting for network connection...");
        if (m_services.notifier) m_services.notifier->show(waiting);
        co_return;
    }
    Q_EMIT webShareDialogRequested(browserAddress());
}

void HomeScreenState::openWebShareDialog() {
    startDetached(prepareWebShareDialog());
}

// The address is a reference, so it must not be read after the wait: the caller started this
// detached, and its string may be gone by then.
QCoro::Task<> HomeScreenState::copyBrowserAddress(const QString& address) {
    const QPointer<HomeScreenState> self(this);
    // Held here: the clipboard outlives this state should the screen close meanwhile.
    const std::shared_ptr<Clipboard> clipboard = m_services.clipboard;
    const std::shared_ptr<Notifier> notifier = m_services.notifier;
    if (!clipboard) co_return;
    try {
        co_await clipboard->writeText(address);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Cannot copy the URL: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // A screen closed during the write gets no notification, although the clipboard may already
    // hold the address.
    if (!self || !notifier) co_return;
    Notification copied;
    copied.text = QStringLiteral("URL copied to clipboard!");
    notifier->show(copied);
}

void HomeScreenState::startCopyBrowserAddress(const QString& address) {
    startDetached(copyBrowserAddress(address));
}

client::PairingContext HomeScreenState::pairingContext() {
    client::PairingContext context;
    context.self = m_self;
    context.devices = m_devices;
    context.notifier = m_services.notifier;
    context.network = m_services.network;
    context.retryDelay = m_services.timings.pairingRetry;
    // Not a coroutine itself: the lambda only hands out the state's own task.
    context.ensureServer = [self = QPointer<HomeScreenState>(this)]() -> QCoro::Task<> {
        return self ? self->ensureServerRunning() : finished();
    };
    return context;
}

client::TransferContext HomeScreenState::transferContext() {
    // Filled by position, so the order here must follow the fields of TransferContext. The last
    // value turns the configured send stall limit into the timeouts of the upload.
    return {m_self,    m_transfer,
            m_history, m_services.notifier,
            m_prompts, ClientTimeouts::transfer(m_services.timings.sendStall)};
}

client::MessageContext HomeScreenState::messageContext() {
    return {m_self, m_services.notifier, m_prompts};
}

// Like the operations below, a plain function that returns the client's task: the context is built
// right at the call, and no coroutine frame of this class remains that could use the screen after
// it closed.
QCoro::Task<> HomeScreenState::notifyConnection(const QString& text) {
    return client::notifyConnection(pairingContext(), text);
}

QCoro::Task<> HomeScreenState::handleScan() {
    return client::handleScan(pairingContext(), m_prompts);
}

QCoro::Task<> HomeScreenState::sendFile(const QStringList& targets) {
    return client::sendFile(transferContext(), targets);
}

QCoro::Task<> HomeScreenState::sendFolder(const QStringList& targets) {
    return client::sendFolder(transferContext(), targets);
}

QCoro::Task<> HomeScreenState::sendText(const QStringList& targets) {
    return client::sendText(messageContext(), targets);
}

QCoro::Task<> HomeScreenState::runClipboardCheck() {
    // The same check that onResumed triggers; calling it directly does not depend on the auto sync
    // setting being looked at here.
    return m_clipboardWatch->checkNow();
}

QStringList HomeScreenState::connectedAddresses() const {
    return m_devices->addresses();
}

void HomeScreenState::startConnect(const QString& text) {
    // The task begins running within this call and goes on from the event loop after its first
    // wait. Whatever it throws is logged by startDetached, since the window has no way to receive
    // it.
    startDetached(notifyConnection(text));
}

void HomeScreenState::startScan() {
    startDetached(handleScan());
}

void HomeScreenState::startSendFile(const QStringList& targets) {
    startDetached(sendFile(targets));
}

void HomeScreenState::startSendFolder(const QStringList& targets) {
    startDetached(sendFolder(targets));
}

void HomeScreenState::startSendText(const QStringList& targets) {
    startDetached(sendText(targets));
}

void HomeScreenState::setServer(std::unique_ptr<http::HttpServer> server) {
    // Clearing a server that is not there is no change and emits nothing.
    if (!server && !m_server) return;
    // The previous server, if there is one, is destroyed here, before the signal, so listeners see
    // only the new state. With a null pointer that state is "no server", and applyDiscovery then
    // stops announcing.
    m_server = std::move(server);
    Q_EMIT serverChanged();
}

HistoryScreenState* HomeScreenState::makeHistoryScreenState(QObject* screen) {
    HistoryServices services{m_services.notifier, m_services.clipboard, m_services.opener,
                             m_services.printer};
    // Each call creates a separate state, but all of them work on the session's one history list,
    // which stays with this object when a history screen closes.
    return new HistoryScreenState(m_history, std::move(services), screen);
}

}  // namespace beamlet
