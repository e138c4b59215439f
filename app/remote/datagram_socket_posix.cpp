#include "remote/datagram_socket.h"

#include <QSocketNotifier>
#include <QUdpSocket>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace beamlet {

namespace {

// Room for the largest datagram there is, so none is cut short. The kernel writes only what
// arrives, and pages never written are never backed by memory: small datagrams keep this small.
constexpr std::size_t kSlotSize = 65536;
constexpr int kReceiveBuffer = 1 << 20;
// Batches read per wake-up before other events get their turn (the notifier fires again).
constexpr int kBatchesPerWake = 16;
// Time spent handing out datagrams per wake-up: a flood of costly commands must leave the event
// loop to the HTTP server and the window between slices. What is left waits in the buffers.
constexpr auto kHandlingBudget = std::chrono::milliseconds(4);

DatagramPeer peerFrom(const sockaddr_storage& name) {
    DatagramPeer peer;
    if (name.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(name);
        std::memcpy(peer.address.data(), &v4.sin_addr, 4);
        peer.port = ntohs(v4.sin_port);
    } else if (name.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(name);
        peer.isV4 = false;
        std::memcpy(peer.address.data(), &v6.sin6_addr, 16);
        peer.scopeId = v6.sin6_scope_id;
        peer.port = ntohs(v6.sin6_port);
    }
    return peer;
}

socklen_t toSockaddr(const DatagramPeer& peer, int family, sockaddr_storage& name) {
    std::memset(&name, 0, sizeof name);
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(name);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(peer.port);
        if (peer.isV4) {  // an IPv6 socket reaches IPv4 peers by their mapped address
            v6.sin6_addr.s6_addr[10] = v6.sin6_addr.s6_addr[11] = 0xff;
            std::memcpy(&v6.sin6_addr.s6_addr[12], peer.address.data(), 4);
        } else {
            std::memcpy(&v6.sin6_addr, peer.address.data(), 16);
            v6.sin6_scope_id = peer.scopeId;
        }
        return sizeof v6;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(name);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(peer.port);
    std::memcpy(&v4.sin_addr, peer.address.data(), 4);
    return sizeof v4;
}

}  // namespace

struct DatagramSocket::Impl {
    int fd = -1;
    int family = AF_INET;
    quint16 port = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    Receiver receiver;

    std::unique_ptr<char[]> buffers{new char[kBatch * kSlotSize]};
    std::array<mmsghdr, kBatch> messages{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_storage, kBatch> names{};

    bool reading = false;
    bool reenable = false;
    bool* destroyed = nullptr;
    // Datagrams read into the buffers and not handed out yet: [next, count).
    int next = 0;
    int count = 0;
    bool resumeQueued = false;

    Impl() {
        for (int i = 0; i < kBatch; ++i) {
            vectors[i] = {buffers.get() + i * kSlotSize, kSlotSize};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &names[i];
        }
    }

    ~Impl() {
        if (destroyed) *destroyed = true;
        notifier.reset();
        if (fd >= 0) ::close(fd);
    }

    // Datagrams now in `messages`, or -1 when none was waiting.
    int receiveBatch() {
        for (mmsghdr& message : messages) message.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
#ifdef __linux__
        return ::recvmmsg(fd, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
#else
        int count = 0;
        for (; count < kBatch; ++count) {
            const ssize_t size = ::recvmsg(fd, &messages[count].msg_hdr, MSG_DONTWAIT);
            if (size < 0) break;
            messages[count].msg_len = unsigned(size);
        }
        return count > 0 ? count : -1;
#endif
    }

    void readPending() {
        if (reading) {
            // A handler runs a nested event loop while the outer read still hands out datagrams
            // from the buffers: reading now would overwrite them. Quiet the notifier (it would
            // keep firing) until the outer read is done.
            notifier->setEnabled(false);
            reenable = true;
            return;
        }
        bool gone = false;
        destroyed = &gone;
        reading = true;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0;;) {
            if (next >= count) {
                // An earlier short batch means the queue was empty: spare the call that says so.
                if (round == kBatchesPerWake || (round > 0 && count < kBatch)) break;
                ++round;
                count = std::max(receiveBatch(), 0);
                next = 0;
                if (count == 0) break;
            }
            const int i = next++;
            receiver(QByteArrayView(static_cast<const char*>(vectors[i].iov_base),
                                    qsizetype(messages[i].msg_len)),
                     peerFrom(names[i]));
            if (gone) return;  // a handler deleted the socket
            if (std::chrono::steady_clock::now() - start > kHandlingBudget) {
                // The rest after other events; the notifier does not fire for what is already
                // read, so the buffered rest is resumed from the loop.
                if (next < count && !resumeQueued) {
                    resumeQueued = true;
                    QMetaObject::invokeMethod(
                        notifier.get(),
                        [this] {
                            resumeQueued = false;
                            readPending();
                        },
                        Qt::QueuedConnection);
                }
                break;
            }
        }
        destroyed = nullptr;
        reading = false;
        if (reenable) {
            reenable = false;
            notifier->setEnabled(true);
        }
    }
};

std::unique_ptr<DatagramSocket> DatagramSocket::adopt(QUdpSocket* bound) {
    std::unique_ptr<QUdpSocket> qtSocket(bound);
    const quint16 port = bound->localPort();
    // QUdpSocket stops noticing datagrams when its descriptor is read behind its back, so read a
    // duplicate and let Qt's go: the binding belongs to the socket, not to one descriptor.
    const int fd = ::fcntl(int(bound->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    qtSocket.reset();
    if (fd < 0) {
        qWarning("Cannot take over the datagram socket: %s", std::strerror(errno));
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Room for a few milliseconds of a fast burst while the loop is busy elsewhere (the
    // default holds about 256 small datagrams). Best effort: the system may cap it.
    const int receiveBuffer = kReceiveBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);

    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->port = port;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        impl->family = local.ss_family;
    return std::unique_ptr<DatagramSocket>(new DatagramSocket(std::move(impl)));
}

DatagramSocket::DatagramSocket(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DatagramSocket::~DatagramSocket() = default;

void DatagramSocket::setReceiver(Receiver receiver) {
    Impl& impl = *m_impl;
    impl.receiver = std::move(receiver);
    if (!impl.notifier) {
        impl.notifier = std::make_unique<QSocketNotifier>(impl.fd, QSocketNotifier::Read);
        QObject::connect(impl.notifier.get(), &QSocketNotifier::activated, impl.notifier.get(),
                         [&impl] { impl.readPending(); });
    }
}

bool DatagramSocket::send(QByteArrayView payload, const DatagramPeer& to) {
    sockaddr_storage name;
    const socklen_t length = toSockaddr(to, m_impl->family, name);
    const ssize_t sent = ::sendto(m_impl->fd, payload.data(), std::size_t(payload.size()),
                                  MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&name), length);
    return sent == payload.size();
}

quint16 DatagramSocket::localPort() const {
    return m_impl->port;
}

}  // namespace beamlet
