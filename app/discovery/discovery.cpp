/*
 * Runs local network discovery over one UDP socket, driven by the event loop. start() binds and
 * hands over to refreshInterfaces(), which rejoins the multicast group and restarts the hello
 * schedule; sendHello() then keeps rearming its own timer. Incoming datagrams pass from
 * readDatagrams() to handle() and into the NearbyDevices list, and a hello that adds a device may
 * schedule a unicast answer. Changes to that list rearm the expiry timer. The socket pointer
 * doubles as the running flag, and stop() raises a generation number that voids answers still
 * waiting.
 */
#include "discovery/discovery.h"

#include "core/device_identity.h"
#include "core/local_device.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace beamlet {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBurst[] = {1000ms, 2000ms};  // hellos at 0, 1 and 3 s
constexpr std::chrono::milliseconds kAnswerDelayMax = 300ms;
constexpr std::chrono::milliseconds kAnswerSpacing = 10000ms;
// Bounds against a flood of forged senders: answers waiting, senders remembered.
constexpr int kMaxPendingAnswers = 64;
constexpr qsizetype kMaxAnsweredSenders = 256;
// Datagrams read in one turn of the event loop; the rest wait for the next turn.
constexpr int kDatagramsPerTurn = 64;

// 64 random bits as 16 hex digits, padded so that the length is fixed: 0xab gives fourteen zeros
// and "ab".
QString randomId() {
    quint64 value = QRandomGenerator::system()->generate64();
    return QString::number(value, 16).rightJustified(16, QLatin1Char('0'));
}

// Both ends are possible: bounded() excludes its upper limit, hence the + 1.
std::chrono::milliseconds randomBetween(std::chrono::milliseconds low,
                                        std::chrono::milliseconds high) {
    if (high <= low) return low;
    return low + std::chrono::milliseconds(
                     QRandomGenerator::global()->bounded(qint64((high - low).count()) + 1));
}

}  // namespace

// The default expiry of 90 s gives 30 s; an expiry of 3 s gives 1 s.
std::chrono::milliseconds DiscoverySettings::helloInterval() const {
    return std::min<std::chrono::milliseconds>(30000ms, expiry / 3);
}

Discovery::Discovery(DiscoverySettings settings, LocalDevice* self, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_self(self),
      m_id(randomId()),
      m_devices(new NearbyDevices(m_id, m_settings.expiry, this)) {
    m_helloTimer.setSingleShot(true);
    connect(&m_helloTimer, &QTimer::timeout, this, &Discovery::sendHello);
    m_expiryTimer.setSingleShot(true);
    connect(&m_expiryTimer, &QTimer::timeout, this, [this] {
        // The timer is single-shot, so it is armed again here for the next entry, whether or not
        // expire() reports a change.
        m_devices->expire(Clock::now());
        armExpiry();
    });
    connect(m_devices, &NearbyDevices::changed, this, &Discovery::armExpiry);
    if (self) {
        // Peers learn a new name or port from the next datagram: send one now.
        const auto announceChange = [this] {
            if (isRunning()) announce(DiscoveryDatagram::Type::Hello);
        };
        connect(self, &LocalDevice::nameChanged, this, announceChange);
        connect(self, &LocalDevice::portChanged, this, announceChange);
    }
}

Discovery::~Discovery() {
    stop();
}

quint16 Discovery::boundPort() const {
    return m_socket ? m_socket->localPort() : 0;
}

bool Discovery::start() {
    if (m_socket) return true;
    auto socket = std::make_unique<QUdpSocket>();
    // Shared: other copies on this computer hear the group and the broadcasts too.
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), m_settings.port,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        m_error = socket->errorString();
        return false;
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    // Ownership passes from the unique_ptr to this object. refreshInterfaces() below needs
    // m_socket set, or it would return without joining or announcing.
    m_socket = socket.release();
    m_socket->setParent(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &Discovery::readDatagrams);
    m_error.clear();
    refreshInterfaces();
    return true;
}

// The bye needs the open socket, so it goes first. Zeroing the pending count belongs with the new
// generation: the voided answers return without lowering it.
void Discovery::stop() {
    if (!m_socket) return;
    announce(DiscoveryDatagram::Type::Bye);
    leaveGroup();
    ++m_generation;
    m_pendingAnswers = 0;
    m_answered.clear();
    m_helloTimer.stop();
    m_expiryTimer.stop();
    delete m_socket;
    m_socket = nullptr;
    m_devices->clear();
}

void Discovery::refreshInterfaces() {
    if (!m_socket) return;
    const QList<DiscoveryInterface> interfaces = m_settings.interfaces();
    QList<NearbyDevices::Subnet> subnets;
    // Masks each address down to its network: prefix 24 shifts by 8 and clears the last byte.
    // Prefix 0 is handled apart because shifting 32 bits by 32 is undefined.
    for (const DiscoveryInterface& interface : interfaces)
        subnets.append(
            {QHostAddress(
                 interface.address.toIPv4Address() &
                 (interface.prefixLength == 0 ? 0u : ~0u << (32 - interface.prefixLength))),
             interface.prefixLength});
    // Memberships follow the interfaces; a changed address keeps its interface's membership,
    // but joining again after leaving is the one way that also covers a replaced interface.
    leaveGroup();
    m_interfaces = interfaces;
    joinGroup();
    m_devices->setLocalSubnets(subnets);
    // Restarting with zero delay replaces any waiting hello and sends the first one from the event
    // loop, not inside this call.
    m_burstStep = 0;
    m_helloTimer.start(0);
}

void Discovery::joinGroup() {
    const QHostAddress group(QString::fromLatin1(kDiscoveryGroup));
    for (const DiscoveryInterface& interface : m_interfaces) {
        if (!interface.canMulticast || m_joined.contains(interface.index)) continue;
        const QNetworkInterface system = QNetworkInterface::interfaceFromIndex(interface.index);
        // Never "any interface": the system would pick one, maybe not a local network's.
        if (!system.isValid()) continue;
        // Only joins that succeeded are recorded, so an interface that failed is tried again at
        // the next refresh.
        if (m_socket->joinMulticastGroup(group, system)) m_joined.append(interface.index);
    }
}

void Discovery::leaveGroup() {
    const QHostAddress group(QString::fromLatin1(kDiscoveryGroup));
    for (const int index : std::as_const(m_joined)) {
        const QNetworkInterface system = QNetworkInterface::interfaceFromIndex(index);
        // An interface that is gone is skipped, but its index is still cleared below, so that a
        // later interface with the same index gets joined.
        if (system.isValid()) m_socket->leaveMulticastGroup(group, system);
    }
    m_joined.clear();
}

// Each datagram built takes the next sequence number, answers included, and stop() does not reset
// the count. Without a LocalDevice the default name and port 8080 stand in.
DiscoveryDatagram Discovery::datagram(DiscoveryDatagram::Type type) {
    DiscoveryDatagram datagram;
    datagram.type = type;
    datagram.id = m_id;
    datagram.seq = ++m_seq;
    datagram.name = m_self ? m_self->name() : defaultDeviceName();
    datagram.os = osTag();
    datagram.kind = m_settings.kind;
    datagram.port = m_self ? m_self->port() : 8080;
    return datagram;
}

void Discovery::sendHello() {
    announce(DiscoveryDatagram::Type::Hello);
    if (m_burstStep < int(std::size(kBurst))) {
        m_helloTimer.start(kBurst[m_burstStep++]);
    } else {
        // Past the burst the interval varies by a sixth, so 30 s becomes 25 to 35 s, which keeps
        // devices started together from staying in step.
        const std::chrono::milliseconds interval = m_settings.helloInterval();
        m_helloTimer.start(randomBetween(interval - interval / 6, interval + interval / 6));
    }
}

void Discovery::announce(DiscoveryDatagram::Type type) {
    if (!m_socket) return;
    // Encoded once, so the multicast and broadcast copies carry the same sequence number.
    const QByteArray bytes = encodeDiscoveryDatagram(datagram(type));
    const QHostAddress group(QString::fromLatin1(kDiscoveryGroup));
    // The port bound: the same as the setting, unless that asked for any free port.
    const quint16 port = m_socket->localPort();
    // An interface listed with several addresses gets one multicast, but a broadcast for each
    // entry that has a broadcast address.
    QList<int> multicastSent;
    for (const DiscoveryInterface& interface : std::as_const(m_interfaces)) {
        // Out of each interface by name, so every network this computer is on hears it.
        if (interface.canMulticast && !multicastSent.contains(interface.index)) {
            const QNetworkInterface system = QNetworkInterface::interfaceFromIndex(interface.index);
            if (system.isValid()) {
                m_socket->setMulticastInterface(system);
                m_socket->writeDatagram(bytes, group, port);
                multicastSent.append(interface.index);
            }
        }
        // Also broadcast: some access points drop multicast between clients.
        if (!interface.broadcast.isNull())
            m_socket->writeDatagram(bytes, interface.broadcast, port);
    }
}

void Discovery::readDatagrams() {
    for (int read = 0; m_socket && m_socket->hasPendingDatagrams() && read < kDatagramsPerTurn;
         ++read) {
        // One byte more than allowed tells an oversized datagram apart from a full one.
        const QNetworkDatagram received = m_socket->receiveDatagram(kMaxDiscoveryDatagram + 1);
        if (!received.isValid()) continue;
        const QByteArray bytes = received.data();
        if (bytes.size() > kMaxDiscoveryDatagram) continue;
        QHostAddress source = received.senderAddress();
        bool isIPv4 = false;
        // An IPv4-mapped IPv6 sender is reduced to plain IPv4; other IPv6 senders are skipped.
        const quint32 ipv4 = source.toIPv4Address(&isIPv4);
        if (!isIPv4) continue;
        source = QHostAddress(ipv4);
        handle(bytes, source, quint16(received.senderPort()));
    }
}

void Discovery::handle(const QByteArray& bytes, const QHostAddress& source, quint16 sourcePort) {
    const std::optional<DiscoveryDatagram> datagram = parseDiscoveryDatagram(bytes);
    if (!datagram) return;
    const NearbyDevices::Outcome outcome = m_devices->accept(*datagram, source, Clock::now());
    // Only a hello is answered: replying to answers as well could let two devices set each other
    // off.
    if (outcome == NearbyDevices::Outcome::Added &&
        datagram->type == DiscoveryDatagram::Type::Hello)
        scheduleAnswer(source, sourcePort);
}

void Discovery::scheduleAnswer(const QHostAddress& to, quint16 port) {
    if (port == 0 || m_pendingAnswers >= kMaxPendingAnswers) return;
    const Clock::time_point now = Clock::now();
    const quint32 sender = to.toIPv4Address();
    if (const auto last = m_answered.constFind(sender);
        last != m_answered.constEnd() && now - *last < kAnswerSpacing)
        return;
    // A full table first sheds entries past their spacing; if 256 recent ones remain, the new
    // sender gets no answer.
    if (m_answered.size() >= kMaxAnsweredSenders) {
        m_answered.removeIf(
            [&](const auto& entry) { return now - entry.value() >= kAnswerSpacing; });
        if (m_answered.size() >= kMaxAnsweredSenders) return;
    }
    // Noted when scheduled, not when sent, so a second hello during the delay is refused as well.
    m_answered.insert(sender, now);
    ++m_pendingAnswers;
    // Spread out, so that a newcomer on a busy network is not answered by everyone at once.
    QTimer::singleShot(
        randomBetween(0ms, kAnswerDelayMax), this, [this, to, port, generation = m_generation] {
            // Must come before the decrement: stop() has already zeroed the count, which may now
            // belong to a new run.
            if (generation != m_generation || !m_socket) return;
            --m_pendingAnswers;
            m_socket->writeDatagram(
                encodeDiscoveryDatagram(datagram(DiscoveryDatagram::Type::Answer)), to, port);
        });
}

void Discovery::armExpiry() {
    const std::optional<Clock::time_point> next = m_devices->nextExpiry();
    if (!next) {
        m_expiryTimer.stop();
        return;
    }
    // Rounded up so that the timer is not set short of the expiry: 1.2 ms left waits 2 ms. An
    // overdue entry gives 0 instead of a negative wait.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(Clock::duration(0), *next - Clock::now()));
    m_expiryTimer.start(wait);
}

}  // namespace beamlet
