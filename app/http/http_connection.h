#pragma once

#include "http/body_pace.h"
#include "http/http_server.h"
#include "http/http_types.h"
#include "http/tcp_socket.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace beamlet::http {

struct ConnectionBook;
class BodyStream;

// One accepted TCP connection: reads requests one after the other (keep-alive, pipelining),
// runs the handler for each and writes the answers in order. Everything happens on the main
// loop; the object lives as long as its serving coroutine. It reads and writes the socket
// itself, so that a peer which has finished sending still gets its answer, and so that bytes go
// from the kernel straight into the buffers the handler is given.
class HttpConnection final : public BodySource,
                             public std::enable_shared_from_this<HttpConnection> {
public:
    // Takes over the connected non-blocking `socket` and serves it until the connection ends;
    // the connection is counted in `book` until then.
    static std::shared_ptr<HttpConnection> start(tcp::Descriptor socket, const QString& address,
                                                 std::shared_ptr<const Handler> handler,
                                                 const ServerLimits& limits,
                                                 std::shared_ptr<ConnectionBook> book);

    HttpConnection(tcp::Descriptor socket, const QString& address,
                   std::shared_ptr<const Handler> handler, const ServerLimits& limits,
                   std::shared_ptr<ConnectionBook> book);
    ~HttpConnection() override;

    // Drops the connection at once, freeing its slot. A handler still running gets
    // ConnectionError from its next body read, and its answer is discarded.
    void abort();

    // Where the connection is: waiting for the first byte of a further request (Idle), receiving
    // a header or waiting for the first one (Header), busy with a request (Busy), or with its
    // socket closed and its slot given back (Closed).
    enum class Phase { Header, Idle, Busy, Closed };
    Phase phase() const { return m_phase; }
    std::chrono::steady_clock::time_point phaseSince() const { return m_phaseSince; }

    QCoro::Task<std::optional<QByteArray>> next() override;
    QCoro::Task<bool> streamRest(DirectWrite writer,
                                 std::function<void(quint64)> progress) override;

private:
    struct Parser;
    enum class Received { Data, Closed, TimedOut, TooSlow, BufferFull };
    enum class Waiting { Nothing, Readable, Written, Stream };
    struct Wakeup;

    static QCoro::Task<> serve(std::shared_ptr<HttpConnection> self);
    QCoro::Task<> run();
    QCoro::Task<bool> readHeader(bool firstRequest);
    static bool framingIsValid(const HeaderList& headers);
    // Reads into the input buffer, waiting when nothing has arrived.
    QCoro::Task<Received> receive(bool forBody);
    // Reads what has arrived into `data`, waiting when nothing has. A body read fails after the
    // stall time without a byte, or when the body arrives slower than the minimum rate.
    QCoro::Task<Received> readInto(char* data, qint64 capacity, bool forBody, qint64& count);
    [[noreturn]] void failBody(Received received);
    bool bodyComplete() const;
    QCoro::Task<bool> writeResponse(const Response& response, bool headRequest, bool keepAlive,
                                    unsigned httpVersion);
    QCoro::Task<bool> streamFile(const Response& response);
    QCoro::Task<bool> waitWritten(qint64 atMost);
    QCoro::Task<> rejectAndClose(int status, const QString& text);
    QCoro::Task<> closeGracefully();
    QCoro::Task<bool> discardBody();

    void ensureInput(qsizetype capacity);
    void releaseIdleInput();
    QByteArray& chunkBuffer(qsizetype size);
    bool connected() const;
    void write(QByteArray bytes);
    void flushOutput();
    void closeSocket();
    // Gives the socket and the bytes read past the request to the protocol a 101 switched to.
    void handOver(const std::function<void(std::intptr_t, QByteArray)>& takeOver);
    void enter(Phase phase);
    void wakeNow();
    void wakeLater();
    void armTimer(std::chrono::milliseconds timeout);
    void disarmTimer();

    tcp::Descriptor m_socket = tcp::kNoDescriptor;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::shared_ptr<const Handler> m_handler;
    ServerLimits m_limits;
    QString m_remoteAddress;
    std::shared_ptr<ConnectionBook> m_book;
    bool m_counted = true;  // the connection still takes a slot in m_book
    Phase m_phase = Phase::Header;
    std::chrono::steady_clock::time_point m_phaseSince = std::chrono::steady_clock::now();

    // Receives the notifiers' and the timer's signals; destroying it disconnects them.
    QObject m_context;
    QTimer m_timer;
    bool m_timedOut = false;
    bool m_aborted = false;
    bool m_broken = false;             // the socket failed: nothing more goes either way
    bool m_peerDone = false;           // the peer has finished sending; answers may still go out
    std::coroutine_handle<> m_waiter;  // the one coroutine waiting for socket or timer events
    Waiting m_waitingFor = Waiting::Nothing;
    // When the coroutine last came back from the event loop.
    std::chrono::steady_clock::time_point m_sliceStart = std::chrono::steady_clock::now();

    // Bytes read from the socket and not yet taken by the parser: [m_inBegin, m_inEnd). Held only
    // while a request is being read, so an idle connection costs no buffer.
    std::unique_ptr<char[]> m_in;
    qsizetype m_inCapacity = 0;
    qsizetype m_inBegin = 0;
    qsizetype m_inEnd = 0;

    // Answer bytes the socket has not taken yet; the first is sent from m_outOffset on.
    std::deque<QByteArray> m_out;
    qsizetype m_outOffset = 0;
    qint64 m_outBytes = 0;

    std::vector<QByteArray> m_chunkPool;
    QByteArray m_overflowChunk;

    BodyPace m_pace;  // the body's progress against the minimum rate

    // The body's rest while a thread of its own reads it; that thread then owns the reads.
    std::shared_ptr<BodyStream> m_stream;

    std::unique_ptr<Parser> m_parser;
    bool m_bodyOpen = false;            // the current request's body may still be read
    std::optional<quint64> m_bodyLeft;  // bytes still to come of a content-length body
    bool m_bodyFailed = false;          // malformed or broken body: the connection cannot go on
    bool m_bodyMalformed = false;       // a body that does not parse: the answer becomes 400
    bool m_continuePending = false;     // "Expect: 100-continue" not answered yet
};

}  // namespace beamlet::http
