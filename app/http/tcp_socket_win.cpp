/*
 * Implements the same socket calls on Winsock, where errors come from WSAGetLastError() and
 * transfer lengths are int. Winsock must already be started in the process, as nothing here does
 * so. accept() makes each new connection non-blocking, which receive() and send() rely on to
 * report kWouldBlock instead of stalling their thread.
 */
#include "http/tcp_socket.h"

#include "http/socket_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace beamlet::http::tcp {

namespace {

SOCKET native(Descriptor socket) {
    return static_cast<SOCKET>(socket);
}

// The largest int. Longer lengths are cut to it before the narrowing cast, so a send of
// 3,000,000,000 bytes takes at most 2,147,483,647 and the caller must offer the rest again.
constexpr int kChunkLimit = 0x7fffffff;

}  // namespace

std::int64_t receive(Descriptor socket, char* data, std::int64_t capacity) {
    const int count =
        ::recv(native(socket), data, int(capacity < kChunkLimit ? capacity : kChunkLimit), 0);
    if (count >= 0) return count;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

std::int64_t send(Descriptor socket, const char* data, std::int64_t size) {
    const int count = ::send(native(socket), data, int(size < kChunkLimit ? size : kChunkLimit), 0);
    if (count >= 0) return count;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

void close(Descriptor socket) {
    // INVALID_SOCKET has all bits set and reads as -1 in a Descriptor, so this test skips it as
    // well as kNoDescriptor.
    if (socket >= 0) ::closesocket(native(socket));
}

void setNoDelay(Descriptor socket) {
    const BOOL on = TRUE;
    ::setsockopt(native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                 sizeof on);
}

bool waitReadable(Descriptor socket, int timeoutMs) {
    WSAPOLLFD watched{native(socket), POLLRDNORM, 0};
    // Only a timeout yields 0; an error is negative and counts as readable, leaving the following
    // read to report it.
    return ::WSAPoll(&watched, 1, timeoutMs) != 0;
}

void shutdownBoth(Descriptor socket) {
    if (socket >= 0) ::shutdown(native(socket), SD_BOTH);
}

std::string peerAddress(Descriptor socket) {
    sockaddr_storage name{};
    int length = sizeof name;
    if (::getpeername(native(socket), reinterpret_cast<sockaddr*>(&name), &length) != 0) return {};
    return addressText(name);
}

Accepted accept(Descriptor listener) {
    const SOCKET socket = ::accept(native(listener), nullptr, nullptr);
    if (socket != INVALID_SOCKET) {
        u_long nonBlocking = 1;
        ::ioctlsocket(socket, FIONBIO, &nonBlocking);
        return {Accepted::Connection, Descriptor(socket)};
    }
    switch (::WSAGetLastError()) {
        case WSAEWOULDBLOCK:
            return {Accepted::Empty};
        case WSAEMFILE:
        case WSAENOBUFS:
            return {Accepted::OutOfDescriptors};
        default:
            return {Accepted::Failed};
    }
}

// Windows sockets have no per-process descriptor limit to hold a reserve against.
DescriptorReserve::DescriptorReserve() = default;
DescriptorReserve::~DescriptorReserve() = default;

// Accepts and closes one waiting connection without touching m_held, which stays -1 here. When
// accept fails, for instance because nothing is waiting, the result is false.
bool DescriptorReserve::refuseOne(Descriptor listener) {
    const SOCKET socket = ::accept(native(listener), nullptr, nullptr);
    if (socket == INVALID_SOCKET) return false;
    ::closesocket(socket);
    return true;
}

}  // namespace beamlet::http::tcp
