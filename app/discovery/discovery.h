#pragma once

#include "discovery/discovery_datagram.h"
#include "discovery/discovery_interfaces.h"
#include "discovery/nearby_devices.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QUdpSocket;

namespace beamlet {

class LocalDevice;

struct DiscoverySettings {
    // Never the remote-control port: older peers must not see these datagrams there.
    quint16 port = 8082;
    // An entry is forgotten this long after its last datagram.
    std::chrono::milliseconds expiry{90000};
    QString kind = QStringLiteral("desktop");  // or "headless"
    DiscoveryInterfaceLister interfaces = listDiscoveryInterfaces;

    // Between two hellos at rest: 30 s ± 5, and at least three to an expiry, so a shortened
    // expiry (tests) does not forget devices that are still there.
    std::chrono::milliseconds helloInterval() const;
};

inline constexpr char kDiscoveryGroup[] = "239.255.80.82";

// Announces this device on every local network it is on and lists the devices that announce
// themselves. Hellos go out at 0, 1 and 3 s after the start and after every network change,
// then every 30 s ± 5, by multicast (TTL 1) and subnet broadcast out of each interface; a
// newcomer is answered by unicast after 0–300 ms, at most once per sender in 10 s; a clean stop
// says "bye". Nothing heard ever opens a connection: the list only offers what to connect to.
class Discovery : public QObject {
    Q_OBJECT
public:
    Discovery(DiscoverySettings settings, LocalDevice* self, QObject* parent = nullptr);
    ~Discovery() override;  // stops, saying bye

    // Binds the port, joins the group on every interface and starts announcing. False (with
    // the reason in errorString()) when the port cannot be bound.
    bool start();
    // Says bye, closes the port and empties the list.
    void stop();
    bool isRunning() const { return m_socket != nullptr; }
    QString errorString() const { return m_error; }

    // The interfaces may have changed: joins the group on new ones, drops entries from networks
    // left, and announces again from the start of the schedule.
    void refreshInterfaces();

    NearbyDevices* devices() const { return m_devices; }
    QString id() const { return m_id; }
    quint16 boundPort() const;

private:
    void readDatagrams();
    void handle(const QByteArray& bytes, const QHostAddress& source, quint16 sourcePort);
    void sendHello();
    void announce(DiscoveryDatagram::Type type);
    DiscoveryDatagram datagram(DiscoveryDatagram::Type type);
    void scheduleAnswer(const QHostAddress& to, quint16 port);
    void joinGroup();
    void leaveGroup();
    void armExpiry();

    DiscoverySettings m_settings;
    QPointer<LocalDevice> m_self;
    QString m_id;
    qint64 m_seq = 0;
    NearbyDevices* m_devices;
    QUdpSocket* m_socket = nullptr;
    QString m_error;
    QList<DiscoveryInterface> m_interfaces;
    QList<int> m_joined;  // interface indexes holding a group membership
    QTimer m_helloTimer;
    int m_burstStep = 0;
    QTimer m_expiryTimer;
    // When each sender was last answered; bounded, see scheduleAnswer.
    QHash<quint32, std::chrono::steady_clock::time_point> m_answered;
    int m_pendingAnswers = 0;
    quint64 m_generation = 0;  // answers scheduled before a stop are not sent after it
};

}  // namespace beamlet
