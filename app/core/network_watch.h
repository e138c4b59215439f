#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace beamlet {

// Tells when this computer's interfaces or their addresses changed (cable, Wi-Fi, DHCP, a VPN).
// Portable: it compares the interface list every `interval`, which costs one system call.
class NetworkWatch : public QObject {
    Q_OBJECT
public:
    explicit NetworkWatch(std::chrono::milliseconds interval, QObject* parent = nullptr);
    void start();

    // The interfaces that are up with their IPv4 addresses and prefixes, as one text.
    static QByteArray currentState();

Q_SIGNALS:
    void changed();

private:
    void check();

    QTimer m_timer;
    QByteArray m_last;
};

}  // namespace beamlet
