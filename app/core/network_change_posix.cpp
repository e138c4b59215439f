#include "core/network_change.h"

#include <QSocketNotifier>

#ifdef __linux__
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace beamlet {

#ifdef __linux__

namespace {

// The kernel's routing socket, joined to the groups of link and IPv4 address changes.
class NetlinkChangeNotifier final : public NetworkChangeNotifier {
public:
    explicit NetlinkChangeNotifier(int socket)
        : m_socket(socket), m_readable(socket, QSocketNotifier::Read) {
        connect(&m_readable, &QSocketNotifier::activated, this, &NetlinkChangeNotifier::drain);
    }
    ~NetlinkChangeNotifier() override {
        m_readable.setEnabled(false);
        ::close(m_socket);
    }

private:
    // The messages themselves are not read: one burst is one change to look up.
    void drain() {
        bool heard = false;
        char buffer[8192];
        for (;;) {
            const ssize_t size = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (size > 0) {
                heard = true;
                continue;
            }
            if (size < 0 && errno == EINTR) continue;
            // Messages were lost while the program was busy: something changed all the same.
            if (size < 0 && errno == ENOBUFS) {
                heard = true;
                continue;
            }
            break;
        }
        if (heard) Q_EMIT changed();
    }

    int m_socket;
    QSocketNotifier m_readable;
};

}  // namespace

std::unique_ptr<NetworkChangeNotifier> NetworkChangeNotifier::create() {
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (socket < 0) return nullptr;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return nullptr;
    }
    return std::make_unique<NetlinkChangeNotifier>(socket);
}

#else

std::unique_ptr<NetworkChangeNotifier> NetworkChangeNotifier::create() {
    return nullptr;
}

#endif

}  // namespace beamlet
