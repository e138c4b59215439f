#pragma once

#include "http/body_pace.h"
#include "http/tcp_socket.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace beamlet::http {

// Reads the rest of a large content-length body on a thread of its own and hands each piece to
// a writer there, at once. One thread that waits for the socket, reads and writes costs far less
// than the event loop reading and passing every piece to the file thread: no hand-over and no
// wake-up of another thread per piece. The limits stay those of the event loop's reads: the
// stall time and the minimum rate. Few run at once; a body that finds no free place is read on
// the event loop as usual.
class BodyStream {
public:
    enum class Outcome {
        Running,
        Complete,     // every byte was read and written
        PeerClosed,   // the peer finished sending early
        Broken,       // the socket failed
        TimedOut,     // no byte for the stall time
        TooSlow,      // below the minimum rate
        Stopped,      // stop() was called
        WriteFailed,  // the writer threw; writeError() holds what
    };
    using Write = std::function<void(const char* data, qint64 size)>;

    struct Settings {
        quint64 length = 0;  // bytes to read from the socket
        qint64 readSize = 256 * 1024;
        std::chrono::milliseconds stallTime{120'000};
        BodyPace pace{0, std::chrono::milliseconds(60'000)};
    };

    // Starts the thread, which first writes `alreadyRead` (bytes of the body taken off the socket
    // before), then reads `settings.length` bytes more. `finished` runs on that thread at the end.
    // Null, with nothing started, when too many run already.
    static std::shared_ptr<BodyStream> start(tcp::Descriptor socket, QByteArray alreadyRead,
                                             Settings settings, Write write,
                                             std::function<void()> finished);

    // Bytes taken off the socket so far (written, or being written); callable from any thread.
    quint64 bytesRead() const { return m_read.load(std::memory_order_relaxed); }
    bool finished() const { return m_outcome.load() != Outcome::Running; }
    // Valid once finished() is true (and seen on the thread that asks).
    Outcome outcome() const { return m_outcome.load(); }
    std::exception_ptr writeError() const { return m_writeError; }
    const BodyPace& pace() const { return m_settings.pace; }

    // Ends the read soon, from any thread.
    void stop();
    // The socket is to be closed: now when the thread is done with it, else by the thread as it
    // ends. Implies stop().
    void closeSocket();

    BodyStream(tcp::Descriptor socket, QByteArray alreadyRead, Settings settings, Write write);

private:
    void run();
    Outcome pump();

    tcp::Descriptor m_socket;
    QByteArray m_alreadyRead;
    Settings m_settings;
    Write m_write;
    std::atomic<quint64> m_read{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<Outcome> m_outcome{Outcome::Running};
    std::exception_ptr m_writeError;

    std::mutex m_socketMutex;  // who closes the socket: the thread once ended, or closeSocket()
    bool m_threadDone = false;
    bool m_closeWhenDone = false;
};

}  // namespace beamlet::http
