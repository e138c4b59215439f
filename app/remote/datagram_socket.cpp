/*
 * Converts between DatagramPeer's raw bytes and Qt's QHostAddress. The bytes are kept in network
 * order, and the port travels separately because QHostAddress has none.
 */
#include "remote/datagram_socket.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QtEndian>

#include <cstring>

namespace beamlet {

QHostAddress DatagramPeer::hostAddress() const {
    if (isV4) return QHostAddress(qFromBigEndian<quint32>(address.data()));
    QHostAddress result(address.data());
    // Zero stands for no scope.
    if (scopeId != 0) result.setScopeId(QString::number(scopeId));
    return result;
}

DatagramPeer DatagramPeer::from(const QHostAddress& address, quint16 port) {
    DatagramPeer peer;
    peer.port = port;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        qToBigEndian<quint32>(address.toIPv4Address(), peer.address.data());
        return peer;
    }
    peer.isV4 = false;
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    std::memcpy(peer.address.data(), v6.c, sizeof v6.c);
    const QString scope = address.scopeId();
    if (!scope.isEmpty()) {
        bool numeric = false;
        peer.scopeId = scope.toUInt(&numeric);
        // A scope may be a number or an interface name; an unknown name gives index 0, which
        // hostAddress() treats as no scope.
        if (!numeric) peer.scopeId = quint32(QNetworkInterface::interfaceIndexFromName(scope));
    }
    return peer;
}

}  // namespace beamlet
