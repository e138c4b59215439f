#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

class QHostAddress;
class QUdpSocket;

namespace beamlet {

// Where a datagram came from, or where one goes: kept as raw bytes so that reading a datagram
// converts nothing. An IPv4 address fills the first four bytes; an IPv6 one (also an IPv4-mapped
// one, as a dual-stack socket reports it) all sixteen.
struct DatagramPeer {
    std::array<quint8, 16> address{};
    quint32 scopeId = 0;  // IPv6 link-local interface
    quint16 port = 0;
    bool isV4 = true;

    QHostAddress hostAddress() const;
    static DatagramPeer from(const QHostAddress& address, quint16 port);

    // Same address, whatever the port.
    bool sameAddress(const DatagramPeer& other) const {
        return isV4 == other.isV4 && address == other.address && scopeId == other.scopeId;
    }
    friend bool operator==(const DatagramPeer&, const DatagramPeer&) = default;
};

// A bound datagram socket read from the event loop. On POSIX systems it reads in batches
// (recvmmsg: one system call for up to kBatch datagrams) from its own descriptor; elsewhere it
// reads through QUdpSocket. Replies leave from the bound port.
class DatagramSocket {
public:
    // Called for each datagram in arrival order. The payload is only valid during the call.
    using Receiver = std::function<void(QByteArrayView payload, const DatagramPeer& sender)>;

    static constexpr int kBatch = 64;

    // Takes over a bound socket, keeping its binding; `bound` is deleted (also on failure, when
    // the result is null and the port is closed).
    static std::unique_ptr<DatagramSocket> adopt(QUdpSocket* bound);

    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Delivery starts when the event loop next runs.
    void setReceiver(Receiver receiver);
    // Best effort: false when the datagram could not be sent.
    bool send(QByteArrayView payload, const DatagramPeer& to);
    quint16 localPort() const;

private:
    struct Impl;
    explicit DatagramSocket(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace beamlet
