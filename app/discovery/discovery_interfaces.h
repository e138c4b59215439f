#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace beamlet {

// One IPv4 address of an interface that discovery speaks on.
struct DiscoveryInterface {
    QString name;
    int index = 0;  // the system's interface index, to name it when sending and joining
    QHostAddress address;
    int prefixLength = 0;
    QHostAddress broadcast;  // null when the interface has none
    bool canMulticast = false;

    bool operator==(const DiscoveryInterface&) const = default;
};

using DiscoveryInterfaceLister = std::function<QList<DiscoveryInterface>()>;

// The interfaces that are up and reach a local network: IPv4, not loopback, not point-to-point
// (a tunnel leads to another network), not link-local.
QList<DiscoveryInterface> listDiscoveryInterfaces();

}  // namespace beamlet
