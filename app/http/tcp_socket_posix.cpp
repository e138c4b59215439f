#include "http/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace beamlet::http::tcp {

namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

std::int64_t receive(Descriptor socket, char* data, std::int64_t capacity) {
    for (;;) {
        const ssize_t count = ::recv(int(socket), data, std::size_t(capacity), 0);
        if (count >= 0) return count;
        if (errno == EINTR) continue;
        return wouldBlock(errno) ? kWouldBlock : kFailed;
    }
}

std::int64_t send(Descriptor socket, const char* data, std::int64_t size) {
    for (;;) {
        const ssize_t count = ::send(int(socket), data, std::size_t(size), kSendFlags);
        if (count >= 0) return count;
        if (errno == EINTR) continue;
        return wouldBlock(errno) ? kWouldBlock : kFailed;
    }
}

void close(Descriptor socket) {
    if (socket >= 0) ::close(int(socket));
}

std::string peerAddress(Descriptor socket) {
    sockaddr_storage name{};
    socklen_t length = sizeof name;
    if (::getpeername(int(socket), reinterpret_cast<sockaddr*>(&name), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (name.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(name);
        if (!::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text)) return {};
    } else if (name.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(name);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            if (!::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text)) return {};
        } else if (!::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text)) {
            return {};
        }
    } else {
        return {};
    }
    return text;
}

Accepted accept(Descriptor listener) {
    for (;;) {
#ifdef __linux__
        const int socket = ::accept4(int(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
        const int socket = ::accept(int(listener), nullptr, nullptr);
        if (socket >= 0) {
            ::fcntl(socket, F_SETFD, FD_CLOEXEC);
            ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
        }
#endif
        if (socket >= 0) return {Accepted::Connection, socket};
        switch (errno) {
            case EINTR:
                continue;
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
                return {Accepted::Empty};
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                return {Accepted::OutOfDescriptors};
            default:
                return {Accepted::Failed};
        }
    }
}

DescriptorReserve::DescriptorReserve() : m_held(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {}

DescriptorReserve::~DescriptorReserve() {
    if (m_held >= 0) ::close(int(m_held));
}

bool DescriptorReserve::refuseOne(Descriptor listener) {
    if (m_held < 0) m_held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_held < 0) return false;
    ::close(int(m_held));
    m_held = -1;
    const int socket = ::accept(int(listener), nullptr, nullptr);
    if (socket >= 0) ::close(socket);
    m_held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return socket >= 0;
}

}  // namespace beamlet::http::tcp
