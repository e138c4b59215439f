#include "http/tcp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace beamlet::http::tcp {

namespace {

SOCKET native(Descriptor socket) {
    return static_cast<SOCKET>(socket);
}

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
    if (socket >= 0) ::closesocket(native(socket));
}

std::string peerAddress(Descriptor socket) {
    sockaddr_storage name{};
    int length = sizeof name;
    if (::getpeername(native(socket), reinterpret_cast<sockaddr*>(&name), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (name.ss_family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(name);
        if (!::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text)) return {};
    } else if (name.ss_family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(name);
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

bool DescriptorReserve::refuseOne(Descriptor listener) {
    const SOCKET socket = ::accept(native(listener), nullptr, nullptr);
    if (socket == INVALID_SOCKET) return false;
    ::closesocket(socket);
    return true;
}

}  // namespace beamlet::http::tcp
