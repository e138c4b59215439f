#pragma once

#include "http/http_types.h"
#include "http/tcp_socket.h"
#include "http/websocket_frames.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace beamlet::http {

// The server's end of a WebSocket that an HTTP request was upgraded to. Text messages arrive as
// textReceived; closed() comes once, when the connection has ended for whatever reason (a close
// frame, the peer gone, a broken frame, a peer silent past the ping). The object may be deleted
// from closed().
class WebSocket : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxMessage = 64 * 1024;
        // A ping goes out after this much silence; a peer that answers nothing within another
        // such span is gone (a phone that left the network sends no FIN).
        std::chrono::milliseconds keepAlive{15'000};
    };

    // Adopts an upgraded connection; `buffered` are bytes that arrived with the upgrade request.
    WebSocket(std::intptr_t socket, QByteArray buffered, QString remoteAddress, Limits limits,
              QObject* parent = nullptr);
    ~WebSocket() override;

    const QString& remoteAddress() const { return m_remoteAddress; }
    bool isOpen() const { return m_open; }
    void sendText(QStringView text);
    // Sends a close frame and ends the connection.
    void close(quint16 code = 1000);

Q_SIGNALS:
    void textReceived(const QString& text);
    void closed();

private:
    void readSocket();
    void readAvailable(QByteArrayView bytes);
    void handle(WebSocketMessage& message);
    void write(const QByteArray& frame);
    void flushOutput();
    void finish();
    void closeSocket();

    // The descriptor is read and written directly, as the datagram channel reads its socket: a
    // command costs one read, with no socket object's buffer, size query and signal in between.
    tcp::Descriptor m_socket = tcp::kNoDescriptor;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    // What the kernel did not take yet; the peer stopped reading when it grows past the limit.
    QByteArray m_out;
    std::vector<WebSocketMessage> m_messages;
    QString m_remoteAddress;
    Limits m_limits;
    WebSocketFrameReader m_reader;
    QTimer m_keepAlive;
    bool m_heardSincePing = true;
    bool m_open = true;
};

// Whether the request asks to become a WebSocket.
bool isWebSocketUpgrade(const Request& request);

// The answer to an upgrade request: 101, after which `opened` gets the new WebSocket (owning
// it); or 400 (426 for another protocol version) when the handshake is not valid.
Response acceptWebSocket(const Request& request,
                         std::function<void(std::unique_ptr<WebSocket>)> opened,
                         WebSocket::Limits limits = {});

}  // namespace beamlet::http
