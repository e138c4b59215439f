#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace beamlet {

class NetworkChangeNotifier;

// Tells when this computer's interfaces or their addresses changed (cable, Wi-Fi, DHCP, a VPN).
// Where the system reports such changes (netlink on Linux, the IP helper on Windows) it looks at
// the interfaces when told to; elsewhere it compares the interface list every `interval`.
class NetworkWatch : public QObject {
    Q_OBJECT
public:
    explicit NetworkWatch(std::chrono::milliseconds interval, QObject* parent = nullptr);
    ~NetworkWatch() override;
    void start();

    // The interfaces that are up with their IPv4 addresses and prefixes, as one text.
    static QByteArray currentState();

Q_SIGNALS:
    void changed();

private:
    void check();

    QTimer m_timer;
    // A burst of the system's reports (a link coming up brings several) is looked at once.
    QTimer m_settle;
    std::unique_ptr<NetworkChangeNotifier> m_notifier;
    QByteArray m_last;
};

}  // namespace beamlet
