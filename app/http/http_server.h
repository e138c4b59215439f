#pragma once

#include "http/http_listener.h"
#include "http/http_types.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <chrono>
#include <memory>
#include <vector>

namespace beamlet::http {

struct ServerLimits {
    qsizetype maxHeaderBytes = 64 * 1024;
    std::chrono::milliseconds headerTimeout{30'000};  // time to receive a complete header
    std::chrono::milliseconds idleTimeout{120'000};   // keep-alive connection with no request
    qint64 socketReadBuffer = 256 * 1024;
    // A peer that takes none of an answer's bytes for this long is dropped.
    std::chrono::milliseconds writeTimeout{60'000};
};

class HttpConnection;

// HTTP/1.1 server on the main event loop: keep-alive, pipelining, chunked request bodies,
// bodies handed to the handler chunk by chunk, file bodies streamed from an I/O worker.
//
// A body the handler leaves unread is read and dropped after the answer when at most 1 MiB of
// it remains; otherwise the answer carries "connection: close" and the connection ends. A body
// that stops arriving for idleTimeout fails the handler's next read with ConnectionError. A
// malformed request is answered 400 (431 for an oversized header, 408 for one that takes longer
// than headerTimeout) and the connection is closed.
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
    void onNewConnection();

    ServerLimits m_limits;
    HttpListener m_listener;
    // Connections keep their own copy: handlers may outlive the server.
    std::shared_ptr<const Handler> m_sharedHandler;
    std::vector<std::weak_ptr<HttpConnection>> m_connections;
};

}  // namespace beamlet::http
