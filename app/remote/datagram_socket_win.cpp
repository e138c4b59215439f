/*
 * Wraps an already bound QUdpSocket behind DatagramSocket. The first setReceiver call connects
 * readyRead to a loop that passes each valid datagram's payload and sender to the receiver, so no
 * datagram is read before then. Sending and the port query go straight to the socket.
 */
#include "remote/datagram_socket.h"

#include <QByteArray>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace beamlet {

// Here QUdpSocket reads: one datagram per call, which is plenty for a phone's gestures.
struct DatagramSocket::Impl {
    std::unique_ptr<QUdpSocket> socket;
    Receiver receiver;
    bool* destroyed = nullptr;

    ~Impl() {
        if (destroyed) *destroyed = true;
    }

    void readPending() {
        // This flag lives on the stack and ~Impl sets it, so after the receiver returns the loop
        // can tell whether its own object still exists without touching a member.
        bool gone = false;
        destroyed = &gone;
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket->receiveDatagram();
            if (!datagram.isValid()) continue;
            receiver(datagram.data(),
                     DatagramPeer::from(datagram.senderAddress(), quint16(datagram.senderPort())));
            if (gone) return;  // a handler deleted the socket
        }
        destroyed = nullptr;
    }
};

std::unique_ptr<DatagramSocket> DatagramSocket::adopt(QUdpSocket* bound) {
    auto impl = std::make_unique<Impl>();
    impl->socket.reset(bound);
    return std::unique_ptr<DatagramSocket>(new DatagramSocket(std::move(impl)));
}

DatagramSocket::DatagramSocket(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DatagramSocket::~DatagramSocket() = default;

void DatagramSocket::setReceiver(Receiver receiver) {
    Impl& impl = *m_impl;
    const bool first = !impl.receiver;
    impl.receiver = std::move(receiver);
    // A later receiver only replaces the stored one; connecting again would run readPending twice
    // per signal.
    if (first)
        QObject::connect(impl.socket.get(), &QUdpSocket::readyRead, impl.socket.get(),
                         [&impl] { impl.readPending(); });
}

bool DatagramSocket::send(QByteArrayView payload, const DatagramPeer& to) {
    return m_impl->socket->writeDatagram(payload.toByteArray(), to.hostAddress(), to.port) ==
           payload.size();
}

quint16 DatagramSocket::localPort() const {
    return m_impl->socket->localPort();
}

}  // namespace beamlet
