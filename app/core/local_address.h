#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace beamlet {

struct NetworkInterfaceInfo {
    QString name;           // the adapter's human-readable name
    QStringList addresses;  // IPv4 only, loopback and link-local excluded, in listing order
};

// What address selection asks of the system; tests substitute their own.
class NetworkEnvironment {
public:
    virtual ~NetworkEnvironment() = default;
    // Throws std::runtime_error when the listing fails.
    virtual QCoro::Task<QList<NetworkInterfaceInfo>> listInterfaces() = 0;
    // The local address of a TCP connection to the route-probe resolver (1 s connect time-out),
    // or nothing when it cannot be made.
    virtual QCoro::Task<std::optional<QString>> probeRouteAddress() = 0;
};

// The real interfaces, and a probe connection to `probeHost`:`probePort`.
class SystemNetworkEnvironment : public NetworkEnvironment {
public:
    SystemNetworkEnvironment(QString probeHost, quint16 probePort);
    QCoro::Task<QList<NetworkInterfaceInfo>> listInterfaces() override;
    QCoro::Task<std::optional<QString>> probeRouteAddress() override;

private:
    QString m_probeHost;
    quint16 m_probePort;
};

// The IPv4 address to announce on the local network, or nothing. Never throws.
QCoro::Task<std::optional<QString>> getBestLocalIp(NetworkEnvironment& network);

// Exposed for tests: the score an address of that adapter gets, or -1 when either is excluded.
int scoreAddress(const QString& interfaceName, const QString& address);
bool isUsableAddress(const QString& address);

}  // namespace beamlet
