/*
 * Asks the system for its network interfaces on each call and keeps the IPv4 addresses fit for
 * discovery. Interfaces are sorted out by their flags first, then their addresses one by one;
 * nothing is remembered between calls.
 */
#include "discovery/discovery_interfaces.h"

#include <QNetworkInterface>

namespace beamlet {

QList<DiscoveryInterface> listDiscoveryInterfaces() {
    QList<DiscoveryInterface> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack) ||
            flags.testFlag(QNetworkInterface::IsPointToPoint))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLinkLocal() ||
                address.isLoopback())
                continue;
            // One item per address: an interface with two IPv4 addresses gives two items with the
            // same name and index.
            DiscoveryInterface item;
            item.name = interface.name();
            item.index = interface.index();
            item.address = address;
            item.prefixLength = entry.prefixLength();
            // Without the flag the default, a null address, stays.
            if (flags.testFlag(QNetworkInterface::CanBroadcast)) item.broadcast = entry.broadcast();
            item.canMulticast = flags.testFlag(QNetworkInterface::CanMulticast);
            result.append(item);
        }
    }
    return result;
}

}  // namespace beamlet
