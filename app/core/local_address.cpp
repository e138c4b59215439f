/*
 * Chooses the IPv4 address to announce by trying three sources in turn: the best-scored adapter
 * address, the local end of a probe connection, and finally the first usable address on a listed
 * adapter. Scoring adds a value for the adapter's name to one for the address range, while
 * exclusions give -1. The network environment supplies the raw answers. An exception or an
 * unusable answer from one source lets the next one run, and nullopt comes back when all three
 * yield nothing.
 */
#include "core/local_address.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

#include <chrono>
#include <stdexcept>

namespace beamlet {

namespace {

// Virtual, tunnel and personal-area adapters: phones on the local network cannot reach them.
const char* const kExcludedFragments[] = {"virtual",   "vethernet", "docker", "wsl",
                                          "bluetooth", "loopback",  "vmware", "vbox",
                                          "hyper-v",   "tunnel",    "tap",    "tun"};

// Matches the fragments anywhere in the name, which must already be lower case. It has to run
// before kindScore: "vethernet (wsl)" contains "eth" and would otherwise earn 80.
bool isExcludedInterface(const QString& lowerName) {
    for (const char* fragment : kExcludedFragments)
        if (lowerName.contains(QLatin1String(fragment))) return true;
    return false;
}

// Wireless words are tried first, so a name holding both kinds scores 100, not 80.
int kindScore(const QString& lowerName) {
    for (const char* word : {"wlan", "wi-fi", "wifi", "wireless"})
        if (lowerName.contains(QLatin1String(word))) return 100;
    // "en" is deliberately broad: it also catches names such as "enp3s0" and "Generic".
    for (const char* word : {"eth", "ethernet", "en"})
        if (lowerName.contains(QLatin1String(word))) return 80;
    return 0;
}

int rangeBonus(const QString& address) {
    static const QRegularExpression private172(QStringLiteral("^172\\.(1[6-9]|2[0-9]|3[0-1])\\."));
    if (address.startsWith(QLatin1String("192.168."))) return 50;
    if (address.startsWith(QLatin1String("10."))) return 40;
    if (private172.match(address).hasMatch()) return 30;
    return 10;
}

}  // namespace

bool isUsableAddress(const QString& address) {
    return !address.startsWith(QLatin1String("127.")) &&
           !address.startsWith(QLatin1String("169.254."));
}

int scoreAddress(const QString& interfaceName, const QString& address) {
    const QString lowerName = interfaceName.toLower();
    if (isExcludedInterface(lowerName) || !isUsableAddress(address)) return -1;
    return kindScore(lowerName) + rangeBonus(address);
}

QCoro::Task<std::optional<QString>> getBestLocalIp(NetworkEnvironment& network) {
    // Scoring over the adapters.
    try {
        const QList<NetworkInterfaceInfo> interfaces = co_await network.listInterfaces();
        int bestScore = -1;
        std::optional<QString> best;
        for (const NetworkInterfaceInfo& interface : interfaces) {
            for (const QString& address : interface.addresses) {
                const int score = scoreAddress(interface.name, address);
                // Strictly greater keeps the first address listed on a tie, and an excluded one,
                // at -1, can never become the best.
                if (score > bestScore) {
                    bestScore = score;
                    best = address;
                }
            }
        }
        if (best) co_return best;
    } catch (...) {
    }

    // The address the system would use to reach the internet.
    try {
        const std::optional<QString> routed = co_await network.probeRouteAddress();
        if (routed && isUsableAddress(*routed)) co_return routed;
    } catch (...) {
    }

    // Anything usable, even on an adapter the scoring skipped.
    try {
        // Listed afresh, because the first listing may have thrown before giving a result.
        const QList<NetworkInterfaceInfo> interfaces = co_await network.listInterfaces();
        for (const NetworkInterfaceInfo& interface : interfaces)
            for (const QString& address : interface.addresses)
                if (isUsableAddress(address)) co_return address;
    } catch (...) {
    }
    co_return std::nullopt;
}

SystemNetworkEnvironment::SystemNetworkEnvironment(QString probeHost, quint16 probePort)
    : m_probeHost(std::move(probeHost)), m_probePort(probePort) {}

QCoro::Task<QList<NetworkInterfaceInfo>> SystemNetworkEnvironment::listInterfaces() {
    QList<NetworkInterfaceInfo> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        NetworkInterfaceInfo info;
        info.name = interface.humanReadableName();
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() ||
                ip.isLinkLocal())
                continue;
            info.addresses.append(ip.toString());
        }
        if (!info.addresses.isEmpty()) result.append(info);
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> SystemNetworkEnvironment::probeRouteAddress() {
    using namespace std::chrono;
    // An empty host or port 0 turns the probe off before a socket is opened.
    if (m_probeHost.isEmpty() || m_probePort == 0) co_return std::nullopt;

    QTcpSocket socket;
    socket.connectToHost(m_probeHost, m_probePort);
    // Wait for the outcome rather than only for success, so a refused connection ends at once.
    const auto deadline = steady_clock::now() + seconds(1);
    // stateChanged also fires for steps such as host lookup and connecting, so the state is
    // checked again after each wake. The waits share one deadline: if the lookup takes 300 ms,
    // about 700 ms remain for connecting.
    while (socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds(0)) break;
        co_await qCoro(&socket, &QAbstractSocket::stateChanged, left);
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        socket.abort();
        co_return std::nullopt;
    }
    // Read before abort(), which resets the socket's local address.
    const QString local = socket.localAddress().toString();
    socket.abort();
    co_return local;
}

}  // namespace beamlet
