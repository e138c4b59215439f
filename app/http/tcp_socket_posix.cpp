/*
 * Implements the socket calls on POSIX descriptors and turns errno into the few results a caller
 * acts on. receive(), send() and accept() retry when a signal interrupts them and keep "nothing
 * right now" apart from failure. After accept() reports OutOfDescriptors, DescriptorReserve can
 * free its held descriptor for a single accept, close that connection and open its own again.
 */
#include "http/tcp_socket.h"

#include "http/socket_address.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

// POSIX lets the two codes differ, so both are tested.
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

std::int64_t receive(Descriptor socket, char* data, std::int64_t capacity) {
    for (;;) {
        const ssize_t count = ::recv(int(socket), data, std::size_t(capacity), 0);
        // Zero passes through unchanged: it marks the peer's end of sending.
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

void setNoDelay(Descriptor socket) {
    const int on = 1;
    ::setsockopt(int(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool waitReadable(Descriptor socket, int timeoutMs) {
    // poll() reports errors and hang-ups even though only POLLIN is requested, so those end the
    // wait too.
    pollfd watched{int(socket), POLLIN, 0};
    const int ready = ::poll(&watched, 1, timeoutMs);
    // An interrupted wait counts as readable: the caller reads, finds nothing and waits again.
    return ready != 0;
}

void shutdownBoth(Descriptor socket) {
    if (socket >= 0) ::shutdown(int(socket), SHUT_RDWR);
}

std::string peerAddress(Descriptor socket) {
    sockaddr_storage name{};
    socklen_t length = sizeof name;
    if (::getpeername(int(socket), reinterpret_cast<sockaddr*>(&name), &length) != 0) return {};
    return addressText(name);
}

Accepted accept(Descriptor listener) {
    for (;;) {
#ifdef __linux__
        // Both flags are set as the socket is created, leaving no moment in which a child process
        // started by another thread could inherit it.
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
            // Where both names have one value, a second label would be a duplicate case and not
            // compile.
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
    // An earlier reopening may have failed; this tries again before giving up.
    if (m_held < 0) m_held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_held < 0) return false;
    ::close(int(m_held));
    // The freed slot is what lets the next accept succeed.
    m_held = -1;
    const int socket = ::accept(int(listener), nullptr, nullptr);
    if (socket >= 0) ::close(socket);
    // Another thread may have taken the slot meanwhile; m_held is then -1 until the next call.
    m_held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return socket >= 0;
}

}  // namespace beamlet::http::tcp
