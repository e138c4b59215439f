#include "http/web_socket.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>

namespace beamlet::http {

WebSocket::WebSocket(std::intptr_t socket, QByteArray buffered, QString remoteAddress,
                     Limits limits, QObject* parent)
    : QObject(parent),
      m_socket(std::make_unique<QTcpSocket>()),
      m_remoteAddress(std::move(remoteAddress)),
      m_limits(limits),
      m_reader(limits.maxMessage) {
    if (!m_socket->setSocketDescriptor(qintptr(socket))) {
        // Not a socket Qt can take: nothing to talk over. Closed once the caller is listening.
        m_open = false;
        QMetaObject::invokeMethod(this, &WebSocket::closed, Qt::QueuedConnection);
        return;
    }
    // Commands are small and want to go at once, not wait for more.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket.get(), &QTcpSocket::readyRead, this,
            [this] { readAvailable(m_socket->readAll()); });
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &WebSocket::finish);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &WebSocket::finish);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        if (!std::exchange(m_heardSincePing, false)) return finish();
        m_socket->write(webSocketFrame(WebSocketOpcode::Ping, {}));
    });
    m_keepAlive.start(m_limits.keepAlive);
    // What came with the request is read once the caller has connected to the signals.
    QMetaObject::invokeMethod(
        this,
        [this, buffered = std::move(buffered)] {
            if (!buffered.isEmpty()) readAvailable(buffered);
            if (m_socket->bytesAvailable() > 0) readAvailable(m_socket->readAll());
        },
        Qt::QueuedConnection);
}

WebSocket::~WebSocket() {
    m_socket->disconnect(this);
}

void WebSocket::sendText(QStringView text) {
    if (!m_open) return;
    m_socket->write(webSocketFrame(WebSocketOpcode::Text, text.toUtf8()));
}

void WebSocket::close(quint16 code) {
    if (!m_open) return;
    m_socket->write(webSocketCloseFrame(code));
    m_socket->disconnectFromHost();
    finish();
}

void WebSocket::readAvailable(QByteArrayView bytes) {
    if (!m_open) return;
    m_heardSincePing = true;
    std::vector<WebSocketMessage> messages;
    const bool sound = m_reader.feed(bytes, messages);
    QPointer<WebSocket> self(this);
    for (WebSocketMessage& message : messages) {
        handle(message);
        if (!self || !m_open) return;
    }
    if (!sound) close(m_reader.error());
}

void WebSocket::handle(WebSocketMessage& message) {
    switch (message.opcode) {
        case WebSocketOpcode::Text:
            Q_EMIT textReceived(QString::fromUtf8(message.payload));
            break;
        case WebSocketOpcode::Ping:
            m_socket->write(webSocketFrame(WebSocketOpcode::Pong, message.payload));
            break;
        case WebSocketOpcode::Close:
            close(1000);
            break;
        default:  // binary messages and pongs carry nothing for us
            break;
    }
}

void WebSocket::finish() {
    if (!m_open) return;
    m_open = false;
    m_keepAlive.stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) m_socket->disconnectFromHost();
    Q_EMIT closed();
}

bool isWebSocketUpgrade(const Request& request) {
    const QByteArray upgrade = request.headers.value("upgrade").value_or(QByteArray());
    return request.method == "GET" &&
           upgrade.trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

Response acceptWebSocket(const Request& request,
                         std::function<void(std::unique_ptr<WebSocket>)> opened,
                         WebSocket::Limits limits) {
    bool connectionUpgrade = false;
    for (const QByteArray& token :
         request.headers.value("connection").value_or(QByteArray()).split(',')) {
        if (token.trimmed().compare("upgrade", Qt::CaseInsensitive) == 0) connectionUpgrade = true;
    }
    const QByteArray key = request.headers.value("sec-websocket-key").value_or(QByteArray());
    if (!isWebSocketUpgrade(request) || !connectionUpgrade ||
        QByteArray::fromBase64(key.trimmed()).size() != 16) {
        return Response::text(400, QStringLiteral("Bad Request"));
    }
    if (request.headers.value("sec-websocket-version").value_or(QByteArray()).trimmed() != "13") {
        Response response = Response::text(426, QStringLiteral("Upgrade Required"));
        response.headers.add("sec-websocket-version", "13");
        return response;
    }
    Response response;
    response.status = 101;
    response.headers.add("upgrade", "websocket");
    response.headers.add("sec-websocket-accept", webSocketAccept(key.trimmed()));
    response.takeOver = [opened = std::move(opened), address = request.remoteAddress, limits](
                            std::intptr_t socket, QByteArray buffered) {
        opened(std::make_unique<WebSocket>(socket, std::move(buffered), address, limits));
    };
    return response;
}

}  // namespace beamlet::http
