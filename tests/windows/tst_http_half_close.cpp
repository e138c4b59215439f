// windows-test-sources: app/http/http_half_close_win.cpp
// windows-test-libs: -lws2_32
//
// The half-close of an answered connection, on a loopback TCP pair through Winsock.

#include "http/http_half_close.h"

#include "check.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace {

// A connected loopback pair; both ends closed when it goes.
struct SocketPair {
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;

    SocketPair() {
        const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0)
                server = accept(listener, nullptr, nullptr);
        }
        closesocket(listener);
        // A guard against a read that never ends, not a measurement.
        const DWORD limit = 20000;
        for (const SOCKET s : {client, server})
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                       sizeof limit);
    }
    ~SocketPair() {
        closesocket(client);
        closesocket(server);
    }
    bool ok() const { return client != INVALID_SOCKET && server != INVALID_SOCKET; }
};

bool sendAll(SOCKET s, const std::string& bytes) {
    return send(s, bytes.data(), int(bytes.size()), 0) == int(bytes.size());
}

// Reads until the peer ends its direction (answers what came) or a read fails (no value).
std::optional<std::string> readToEnd(SOCKET s) {
    std::string all;
    char buffer[256];
    for (;;) {
        const int count = recv(s, buffer, sizeof buffer, 0);
        if (count == 0) return all;
        if (count < 0) return std::nullopt;
        all.append(buffer, size_t(count));
    }
}

std::string readExactly(SOCKET s, size_t size) {
    std::string all(size, '\0');
    size_t got = 0;
    while (got < size) {
        const int count = recv(s, all.data() + got, int(size - got), 0);
        if (count <= 0) break;
        got += size_t(count);
    }
    all.resize(got);
    return all;
}

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
} g_winsock;

}  // namespace

// The answer arrives whole and then the end of the stream, while the half-closed side still
// reads what the peer goes on sending.
TEST_CASE(halfCloseEndsSendingOnly) {
    SocketPair pair;
    REQUIRE(pair.ok());
    REQUIRE(sendAll(pair.server, "HTTP/1.1 413 Payload Too Large\r\n\r\n"));
    beamlet::http::halfCloseSocket(static_cast<std::intptr_t>(pair.server));

    CHECK_EQ(readToEnd(pair.client),
             std::optional<std::string>("HTTP/1.1 413 Payload Too Large\r\n\r\n"));
    REQUIRE(sendAll(pair.client, "rest of the upload"));
    CHECK_EQ(readExactly(pair.server, 18), std::string("rest of the upload"));
}
