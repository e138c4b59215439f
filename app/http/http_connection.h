#pragma once

#include "http/http_server.h"
#include "http/http_types.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

class QTcpSocket;

namespace beamlet::http {

// One accepted TCP connection: reads requests one after the other (keep-alive, pipelining),
// runs the handler for each and writes the answers in order. Everything happens on the main
// loop; the object lives as long as its serving coroutine.
class HttpConnection final : public BodySource,
                             public std::enable_shared_from_this<HttpConnection> {
public:
    // Takes over `socket` (it must have no parent) and serves it until the connection ends.
    static std::shared_ptr<HttpConnection> start(QTcpSocket* socket,
                                                 std::shared_ptr<const Handler> handler,
                                                 const ServerLimits& limits);

    HttpConnection(QTcpSocket* socket, std::shared_ptr<const Handler> handler,
                   const ServerLimits& limits);
    ~HttpConnection() override;

    // Drops the connection at once. A handler still running gets ConnectionError from its next
    // body read, and its answer is discarded.
    void abort();

    QCoro::Task<std::optional<QByteArray>> next() override;

private:
    struct Parser;
    enum class Received { Data, Closed, TimedOut, BufferFull };
    struct Wakeup;

    static QCoro::Task<> serve(std::shared_ptr<HttpConnection> self);
    QCoro::Task<> run();
    QCoro::Task<bool> readHeader(bool firstRequest);
    // Reads into the input buffer, waiting when nothing has arrived.
    QCoro::Task<Received> receive(std::optional<std::chrono::milliseconds> stallTimeout);
    QCoro::Task<Received> readInto(char* data, qint64 capacity,
                                   std::optional<std::chrono::milliseconds> stallTimeout,
                                   qint64& count);
    [[noreturn]] void failBody(Received received);
    bool bodyComplete() const;
    QCoro::Task<bool> writeResponse(const Response& response, bool headRequest, bool keepAlive,
                                    unsigned httpVersion);
    QCoro::Task<bool> streamFile(const Response& response);
    QCoro::Task<bool> waitWritten(qint64 atMost);
    QCoro::Task<> rejectAndClose(int status, const QString& text);
    QCoro::Task<> closeGracefully();
    QCoro::Task<bool> discardBody();

    QByteArray& chunkBuffer(qsizetype size);
    bool connected() const;
    void wakeNow();
    void wakeLater();
    void armTimer(std::chrono::milliseconds timeout);
    void disarmTimer();

    QPointer<QTcpSocket> m_socket;
    std::shared_ptr<const Handler> m_handler;
    ServerLimits m_limits;
    QString m_remoteAddress;

    // Receives the socket's and the timer's signals; destroying it disconnects them.
    QObject m_context;
    QTimer m_timer;
    bool m_timedOut = false;
    bool m_aborted = false;
    std::coroutine_handle<> m_waiter;  // the one coroutine waiting for socket or timer events

    // Bytes read from the socket and not yet taken by the parser: [m_inBegin, m_inEnd).
    std::unique_ptr<char[]> m_in;
    qsizetype m_inCapacity = 0;
    qsizetype m_inBegin = 0;
    qsizetype m_inEnd = 0;

    std::vector<QByteArray> m_chunkPool;
    QByteArray m_overflowChunk;

    std::unique_ptr<Parser> m_parser;
    bool m_bodyOpen = false;            // the current request's body may still be read
    std::optional<quint64> m_bodyLeft;  // bytes still to come of a content-length body
    bool m_bodyFailed = false;          // malformed or broken body: the connection cannot go on
    bool m_bodyMalformed = false;       // a body that does not parse: the answer becomes 400
    bool m_continuePending = false;     // "Expect: 100-continue" not answered yet
};

}  // namespace beamlet::http
