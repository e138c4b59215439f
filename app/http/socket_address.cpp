/*
 * Turns a socket address into text by choosing the IPv4 or IPv6 layout from its family field and
 * letting inet_ntop format it.
 */
#include "http/socket_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace beamlet::http::tcp {

std::string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const char* written = nullptr;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        written = ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        // A mapped address carries the IPv4 address in the last 4 of its 16 bytes, hence the start
        // at index 12.
        written = IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)
                      ? ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text)
                      : ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    }
    return written ? std::string(text) : std::string();
}

}  // namespace beamlet::http::tcp
