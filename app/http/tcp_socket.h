#pragma once

// Kept free of Qt: the Windows implementation is compile-checked with mingw-w64.

#include <cstdint>
#include <string>

namespace beamlet::http::tcp {

// A native socket (a POSIX descriptor or a Windows SOCKET).
using Descriptor = std::intptr_t;
constexpr Descriptor kNoDescriptor = -1;

// receive() and send() results that are not byte counts.
constexpr std::int64_t kWouldBlock = -1;
constexpr std::int64_t kFailed = -2;

// Bytes read (> 0), 0 once the peer has finished sending, kWouldBlock or kFailed. The socket's
// own reads: the peer's end of sending is a state of its own here, not an error that closes the
// socket, so an answer can still go out after it.
std::int64_t receive(Descriptor socket, char* data, std::int64_t capacity);
// Bytes taken (>= 0), kWouldBlock or kFailed (the peer is gone). Never raises SIGPIPE.
std::int64_t send(Descriptor socket, const char* data, std::int64_t size);
void close(Descriptor socket);
// Sends small writes at once instead of holding them for more (Nagle's algorithm off).
void setNoDelay(Descriptor socket);
// Waits up to `timeoutMs` for the socket to have something to read (or to have failed or been
// shut down); false when the time ran out. For a thread of its own that reads a socket.
bool waitReadable(Descriptor socket, int timeoutMs);
// Ends both directions: reads end, and a thread waiting on the socket wakes at once on POSIX
// systems (on Windows its wait runs its time out). The descriptor stays valid until close().
void shutdownBoth(Descriptor socket);

// The peer's IP address in text form, an IPv4 peer of a dual-stack socket in plain IPv4 form;
// empty when unknown.
std::string peerAddress(Descriptor socket);

struct Accepted {
    enum Status {
        Connection,        // `socket` is a new non-blocking connection
        Empty,             // nothing is waiting
        OutOfDescriptors,  // the process or the system has no descriptor left for it
        Failed,            // this one attempt failed (the peer gave up meanwhile, ...)
    };
    Status status;
    Descriptor socket = kNoDescriptor;
};
Accepted accept(Descriptor listener);

// A descriptor held back so that a connection can still be accepted and closed when the process
// has none left; otherwise it would wait in the backlog and make the listener readable forever.
class DescriptorReserve {
public:
    DescriptorReserve();
    ~DescriptorReserve();
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;

    // Gives the reserve up for one accept on `listener` and closes what that accepted; takes the
    // reserve back afterwards. False when there was no reserve or nothing could be accepted.
    bool refuseOne(Descriptor listener);

private:
    std::intptr_t m_held = -1;
};

}  // namespace beamlet::http::tcp
