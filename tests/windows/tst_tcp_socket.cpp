// windows-test-sources: app/http/tcp_socket_win.cpp app/http/socket_address.cpp
// windows-test-libs: -lws2_32
//
// The HTTP engine's own socket calls on Winsock, on loopback connections: accepting from a
// non-blocking listener (as the program's is), reading and writing without blocking, the peer's
// end of sending, a peer that is gone, the peer's address and closing.

#include "http/tcp_socket.h"

#include "check.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>

using namespace beamlet::http;

namespace {

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
} g_winsock;

// A guard against a call that never returns, not a measurement.
constexpr DWORD kGuardMs = 10000;

void guardReads(SOCKET s) {
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&kGuardMs),
               sizeof kGuardMs);
}

// An address of `family` on loopback: `text` with the port given.
sockaddr_storage loopback(int family, const char* text, unsigned short port = 0) {
    sockaddr_storage address{};
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        inet_pton(AF_INET, text, &v4.sin_addr);
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        inet_pton(AF_INET6, text, &v6.sin6_addr);
    }
    return address;
}

int lengthOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET ? int(sizeof(sockaddr_in)) : int(sizeof(sockaddr_in6));
}

unsigned short portOf(const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET
                     ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                     : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// A listening socket, non-blocking like the program's; closed when it goes.
struct Listener {
    SOCKET socket = INVALID_SOCKET;
    unsigned short port = 0;

    // `dualStack`: an IPv6 socket that also takes IPv4 connections.
    explicit Listener(int family = AF_INET, const char* address = "127.0.0.1",
                      bool dualStack = false) {
        socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        if (family == AF_INET6) {
            const DWORD v6Only = dualStack ? 0 : 1;
            setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6Only),
                       sizeof v6Only);
        }
        sockaddr_storage name = loopback(family, address);
        int length = lengthOf(name);
        u_long nonBlocking = 1;
        if (bind(socket, reinterpret_cast<sockaddr*>(&name), length) != 0 ||
            listen(socket, 8) != 0 ||
            getsockname(socket, reinterpret_cast<sockaddr*>(&name), &length) != 0 ||
            ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
            closesocket(socket);
            socket = INVALID_SOCKET;
            return;
        }
        port = portOf(name);
    }
    ~Listener() { closesocket(socket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    tcp::Descriptor descriptor() const { return tcp::Descriptor(socket); }
};

// The peer's end: a blocking client socket, closed when it goes.
struct Client {
    SOCKET socket = INVALID_SOCKET;

    // Connects from `from` (a loopback address of `family`) to the listener's `to`.
    Client(const Listener& listener, int family = AF_INET, const char* from = "127.0.0.1",
           const char* to = nullptr) {
        socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_storage local = loopback(family, from);
        const sockaddr_storage remote = loopback(family, to ? to : from, listener.port);
        if (bind(socket, reinterpret_cast<const sockaddr*>(&local), lengthOf(local)) != 0 ||
            connect(socket, reinterpret_cast<const sockaddr*>(&remote), lengthOf(remote)) != 0) {
            closesocket(socket);
            socket = INVALID_SOCKET;
        }
        guardReads(socket);
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool ok() const { return socket != INVALID_SOCKET; }
    bool sendAll(const std::string& bytes) const {
        return ::send(socket, bytes.data(), int(bytes.size()), 0) == int(bytes.size());
    }
    // Reads until the end of the stream; none when a read fails first.
    std::optional<std::string> readToEnd() const {
        std::string all;
        char buffer[4096];
        for (;;) {
            const int count = recv(socket, buffer, sizeof buffer, 0);
            if (count == 0) return all;
            if (count < 0) return std::nullopt;
            all.append(buffer, size_t(count));
        }
    }
    std::string readExactly(size_t size) const {
        std::string all(size, '\0');
        size_t got = 0;
        while (got < size) {
            const int count = recv(socket, all.data() + got, int(size - got), 0);
            if (count <= 0) break;
            got += size_t(count);
        }
        all.resize(got);
        return all;
    }
    // Goes with a reset rather than an orderly end.
    void reset() {
        const linger abortive{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                   sizeof abortive);
        close();
    }
    void close() {
        if (socket != INVALID_SOCKET) closesocket(socket);
        socket = INVALID_SOCKET;
    }
};

// Waits until `s` has something to read (or its end, or an error).
bool readable(tcp::Descriptor s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(SOCKET(s), &set);
    timeval limit{long(kGuardMs / 1000), 0};
    return select(0, &set, nullptr, nullptr, &limit) == 1;
}

// The connection waiting on `listener`, accepted; it is waited for, since a connect can return
// before the listener sees it.
tcp::Accepted acceptWaiting(const Listener& listener) {
    if (!readable(listener.descriptor())) return {tcp::Accepted::Empty};
    return tcp::accept(listener.descriptor());
}

// An accepted connection, closed when it goes.
struct Accepted {
    tcp::Descriptor socket = tcp::kNoDescriptor;
    explicit Accepted(const Listener& listener) {
        const tcp::Accepted accepted = acceptWaiting(listener);
        if (accepted.status != tcp::Accepted::Connection) return;
        socket = accepted.socket;
        // Were it blocking, a read with nothing there fails after the guard instead of hanging.
        guardReads(SOCKET(socket));
    }
    ~Accepted() { tcp::close(socket); }
    Accepted(const Accepted&) = delete;
    Accepted& operator=(const Accepted&) = delete;
    bool ok() const { return socket != tcp::kNoDescriptor; }
};

std::string receiveOnce(tcp::Descriptor s, std::int64_t* result = nullptr) {
    char buffer[256];
    readable(s);
    const std::int64_t count = tcp::receive(s, buffer, sizeof buffer);
    if (result) *result = count;
    return count > 0 ? std::string(buffer, size_t(count)) : std::string();
}

}  // namespace

TEST_CASE(acceptTakesWaitingConnectionsOnly) {
    Listener listener;
    REQUIRE(listener.socket != INVALID_SOCKET);
    CHECK_EQ(tcp::accept(listener.descriptor()).status, tcp::Accepted::Empty);

    Client first(listener), second(listener);
    REQUIRE(first.ok() && second.ok());
    Accepted a(listener), b(listener);
    CHECK(a.ok() && b.ok() && a.socket != b.socket);
    CHECK_EQ(tcp::accept(listener.descriptor()).status, tcp::Accepted::Empty);

    // Each accepted socket is its own connection.
    REQUIRE(first.sendAll("to the first"));
    REQUIRE(second.sendAll("to the second"));
    CHECK_EQ(receiveOnce(a.socket), std::string("to the first"));
    CHECK_EQ(receiveOnce(b.socket), std::string("to the second"));
}

// A thread of its own waits for data with waitReadable; shutting the socket down ends its reads
// and the peer sees the connection end (the wait itself may run its time out here).
TEST_CASE(waitingForDataAndShuttingDown) {
    Listener listener;
    Client client(listener);
    Accepted server(listener);
    REQUIRE(client.ok() && server.ok());
    CHECK(!tcp::waitReadable(server.socket, 50));  // nothing sent: the wait runs out
    REQUIRE(client.sendAll("ping"));
    CHECK(tcp::waitReadable(server.socket, int(kGuardMs)));
    CHECK_EQ(receiveOnce(server.socket), std::string("ping"));

    tcp::shutdownBoth(server.socket);
    char byte;
    CHECK(tcp::receive(server.socket, &byte, 1) <= 0);
    CHECK_EQ(client.readToEnd().value_or("failed"), std::string());
}

TEST_CASE(acceptOnSocketThatDoesNotListenFails) {
    const SOCKET unbound = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    CHECK_EQ(tcp::accept(tcp::Descriptor(unbound)).status, tcp::Accepted::Failed);
    closesocket(unbound);
    CHECK_EQ(tcp::accept(tcp::Descriptor(unbound)).status, tcp::Accepted::Failed);
}

// An accepted connection never blocks: nothing to read and a full send buffer are answers.
TEST_CASE(acceptedConnectionDoesNotBlock) {
    Listener listener;
    Client client(listener);
    REQUIRE(client.ok());
    Accepted server(listener);
    REQUIRE(server.ok());

    char byte;
    CHECK_EQ(tcp::receive(server.socket, &byte, 1), tcp::kWouldBlock);

    // The client reads nothing meanwhile, so the buffers fill up.
    const std::string chunk(64 * 1024, 'x');
    std::int64_t taken = 0, last = 0;
    for (int i = 0; i < 4096; ++i) {
        last = tcp::send(server.socket, chunk.data(), std::int64_t(chunk.size()));
        if (last < 0) break;
        taken += last;
    }
    CHECK_EQ(last, tcp::kWouldBlock);
    REQUIRE(taken > 0);
    // Every byte reported taken arrives, and no more.
    const std::string arrived = client.readExactly(size_t(taken));
    CHECK_EQ(arrived.size(), size_t(taken));
    CHECK(arrived.find_first_not_of('x') == std::string::npos);

    REQUIRE(tcp::send(server.socket, "end", 3) == 3);
    CHECK_EQ(client.readExactly(3), std::string("end"));
}

TEST_CASE(receiveAndSendMoveBytes) {
    Listener listener;
    Client client(listener);
    REQUIRE(client.ok());
    Accepted server(listener);
    REQUIRE(server.ok());

    REQUIRE(client.sendAll("GET / HTTP/1.1\r\n\r\n"));
    std::int64_t count = 0;
    CHECK_EQ(receiveOnce(server.socket, &count), std::string("GET / HTTP/1.1\r\n\r\n"));
    CHECK_EQ(count, std::int64_t(18));

    CHECK_EQ(tcp::send(server.socket, "HTTP/1.1 200 OK\r\n\r\n", 19), std::int64_t(19));
    CHECK_EQ(tcp::send(server.socket, "", 0), std::int64_t(0));
    CHECK_EQ(client.readExactly(19), std::string("HTTP/1.1 200 OK\r\n\r\n"));
}

// The peer's end of sending is a state of its own: it reads as 0 each time, and the answer still
// goes out after it.
TEST_CASE(peerEndOfSendingLeavesSocketWritable) {
    Listener listener;
    Client client(listener);
    REQUIRE(client.ok());
    Accepted server(listener);
    REQUIRE(server.ok());

    REQUIRE(client.sendAll("request"));
    REQUIRE(shutdown(client.socket, SD_SEND) == 0);
    CHECK_EQ(receiveOnce(server.socket), std::string("request"));
    std::int64_t count = -3;
    receiveOnce(server.socket, &count);
    CHECK_EQ(count, std::int64_t(0));
    receiveOnce(server.socket, &count);
    CHECK_EQ(count, std::int64_t(0));

    CHECK_EQ(tcp::send(server.socket, "answer", 6), std::int64_t(6));
    tcp::close(server.socket);
    server.socket = tcp::kNoDescriptor;
    CHECK_EQ(client.readToEnd(), std::optional<std::string>("answer"));
}

// A peer that is gone is a failure of reading and of writing, not an end or a wait.
TEST_CASE(peerThatIsGoneFails) {
    {
        wintest::Context row("reset by the peer");
        Listener listener;
        Client client(listener);
        REQUIRE(client.ok());
        Accepted server(listener);
        REQUIRE(server.ok());
        client.reset();
        char byte;
        std::int64_t count = tcp::kWouldBlock;
        for (int i = 0; i < 100 && count == tcp::kWouldBlock; ++i) {
            Sleep(20);
            count = tcp::receive(server.socket, &byte, 1);
        }
        // Winsock reports the reset (kFailed); Wine 8 reads it as the end of the stream (0).
        // Neither is data or a wait, and writing fails either way.
        CHECK(count == tcp::kFailed || count == 0);
        CHECK_EQ(tcp::send(server.socket, "late", 4), tcp::kFailed);
    }
    {
        // The first write after an orderly close may still be taken; the peer's reset to it
        // makes a later one fail.
        wintest::Context row("closed by the peer, then written to");
        Listener listener;
        Client client(listener);
        REQUIRE(client.ok());
        Accepted server(listener);
        REQUIRE(server.ok());
        client.close();
        std::int64_t sent = 0;
        for (int i = 0; i < 100 && sent >= 0; ++i) {
            sent = tcp::send(server.socket, "late", 4);
            Sleep(20);
        }
        CHECK_EQ(sent, tcp::kFailed);
    }
    {
        wintest::Context row("no socket at all");
        const SOCKET gone = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        closesocket(gone);
        char byte;
        CHECK_EQ(tcp::receive(tcp::Descriptor(gone), &byte, 1), tcp::kFailed);
        CHECK_EQ(tcp::send(tcp::Descriptor(gone), "x", 1), tcp::kFailed);
        CHECK_EQ(tcp::peerAddress(tcp::Descriptor(gone)), std::string());
    }
}

TEST_CASE(peerAddressIsThePeersIp) {
    struct Row {
        const char* label;
        int listenFamily;
        const char* listenOn;
        bool dualStack;
        int clientFamily;
        const char* clientFrom;
        const char* expected;
    };
    const Row rows[] = {
        {"IPv4", AF_INET, "127.0.0.1", false, AF_INET, "127.0.0.2", "127.0.0.2"},
        {"IPv6", AF_INET6, "::1", false, AF_INET6, "::1", "::1"},
        {"IPv4 on a dual-stack socket", AF_INET6, "::ffff:127.0.0.1", true, AF_INET, "127.0.0.3",
         "127.0.0.3"},
    };
    for (const Row& r : rows) {
        wintest::Context row(r.label);
        Listener listener(r.listenFamily, r.listenOn, r.dualStack);
        REQUIRE(listener.socket != INVALID_SOCKET);
        Client client(listener, r.clientFamily, r.clientFrom,
                      r.clientFamily == AF_INET ? "127.0.0.1" : "::1");
        REQUIRE(client.ok());
        Accepted server(listener);
        REQUIRE(server.ok());
        CHECK_EQ(tcp::peerAddress(server.socket), std::string(r.expected));
    }

    // A socket with no peer has no address.
    Listener listener;
    CHECK_EQ(tcp::peerAddress(listener.descriptor()), std::string());
}

TEST_CASE(closeEndsTheConnection) {
    Listener listener;
    Client client(listener);
    REQUIRE(client.ok());
    Accepted server(listener);
    REQUIRE(server.ok());
    tcp::close(server.socket);
    server.socket = tcp::kNoDescriptor;
    CHECK_EQ(client.readToEnd(), std::optional<std::string>(""));
    tcp::close(tcp::kNoDescriptor);  // nothing to close: no effect
}

// The reserve's refusal takes the waiting connection off the listener and closes it.
TEST_CASE(reserveRefusesOneWaitingConnection) {
    Listener listener;
    tcp::DescriptorReserve reserve;
    CHECK(!reserve.refuseOne(listener.descriptor()));

    Client client(listener);
    REQUIRE(client.ok());
    REQUIRE(readable(listener.descriptor()));
    CHECK(reserve.refuseOne(listener.descriptor()));
    char byte;
    CHECK(recv(client.socket, &byte, 1, 0) <= 0);
    CHECK_EQ(tcp::accept(listener.descriptor()).status, tcp::Accepted::Empty);
}
