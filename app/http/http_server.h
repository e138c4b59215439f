#pragma once

#include "http/http_listener.h"
#include "http/http_types.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace beamlet::http {

struct ServerLimits {
    qsizetype maxHeaderBytes = 64 * 1024;
    std::chrono::milliseconds headerTimeout{30'000};      // time to receive a complete header
    std::chrono::milliseconds idleTimeout{120'000};       // keep-alive connection with no request
    std::chrono::milliseconds bodyStallTimeout{120'000};  // a request body with no byte
    qint64 socketReadBuffer = 256 * 1024;
    // A peer that takes none of an answer's bytes for this long is dropped.
    std::chrono::milliseconds writeTimeout{60'000};
    // Connections open at once, in all and from one address; more are closed as they come.
    int maxConnections = 512;
    int maxConnectionsPerAddress = 64;
    // With every slot taken, a newcomer gets the slot of the connection idle the longest, or else
    // of the one that has been waiting for its header the longest, once that is beyond this
    // grace. None by default: an honest client sends its header as it connects, long before
    // hundreds of newcomers have pushed it to the front, while any grace would turn newcomers
    // away for its length after a burst of connections has filled every slot.
    std::chrono::milliseconds slowHeaderGrace{0};
    // A body must bring at least minBodyRate bytes per second, counted over each span of
    // bodyRateWindow that the server spends waiting for it (the first span is the grace period).
    qint64 minBodyRate = 1024;
    std::chrono::milliseconds bodyRateWindow{60'000};
};

class HttpConnection;
struct ConnectionBook;

// HTTP/1.1 server on the main event loop: keep-alive, pipelining, chunked request bodies,
// bodies handed to the handler chunk by chunk, file bodies streamed from an I/O worker.
//
// A body the handler leaves unread is read and dropped after the answer when at most 1 MiB of
// it remains; otherwise the answer carries "connection: close" and the connection ends. A body
// that stops arriving for bodyStallTimeout, or arrives slower than minBodyRate, fails the handler's
// next read with ConnectionError. A malformed request is answered 400 (431 for an oversized
// header, 408 for one that takes longer than headerTimeout) and the connection is closed. A peer
// that stops sending after a request (a half-close) still gets the answer. Connections are
// capped in all and per address; when all slots are taken, idle and slow ones make room.
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(Handler handler, ServerLimits limits = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const;
    quint16 serverPort() const;
    bool isListening() const;
    // Stops listening and drops every open connection at once. Handlers still running get
    // ConnectionError from their next body read and their answers are dropped; the same happens
    // when the server is destroyed.
    void close();

private:
    void onAccepted(qintptr descriptor);
    // Closes a connection that waits for a request or is slow to send one; false when none.
    bool makeRoom();

    ServerLimits m_limits;
    HttpListener m_listener;
    // Connections keep their own copy: handlers may outlive the server.
    std::shared_ptr<const Handler> m_sharedHandler;
    std::shared_ptr<ConnectionBook> m_book;
    // Gives memory back once a burst of connections is over.
    QTimer m_releaseMemory;
    std::vector<std::weak_ptr<HttpConnection>> m_connections;
};

}  // namespace beamlet::http
