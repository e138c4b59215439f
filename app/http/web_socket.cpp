#include "http/web_socket.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <array>

namespace beamlet::http {

namespace {

// A peer that leaves this much of our output unread is not reading at all.
constexpr qsizetype kMaxUnsent = 256 * 1024;

}  // namespace

WebSocket::WebSocket(std::intptr_t socket, QByteArray buffered, QString remoteAddress,
                     Limits limits, QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_remoteAddress(std::move(remoteAddress)),
      m_limits(limits),
      m_reader(limits.maxMessage) {
    if (m_socket < 0) {
        // Nothing to talk over. Closed once the caller is listening.
        m_open = false;
        QMetaObject::invokeMethod(this, &WebSocket::closed, Qt::QueuedConnection);
        return;
    }
    // Commands are small and want to go at once, not wait for more.
    tcp::setNoDelay(m_socket);
    m_readable = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &WebSocket::readSocket);
    m_writable = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &WebSocket::flushOutput);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        if (!std::exchange(m_heardSincePing, false)) return finish();
        write(webSocketFrame(WebSocketOpcode::Ping, {}));
    });
    m_keepAlive.start(m_limits.keepAlive);
    // What came with the request is read once the caller has connected to the signals; the
    // notifier waits until then too.
    m_readable->setEnabled(false);
    QMetaObject::invokeMethod(
        this,
        [this, buffered = std::move(buffered)] {
            if (!buffered.isEmpty()) readAvailable(buffered);
            if (m_open && m_readable) {
                m_readable->setEnabled(true);
                readSocket();
            }
        },
        Qt::QueuedConnection);
}

WebSocket::~WebSocket() {
    closeSocket();
}

void WebSocket::sendText(QStringView text) {
    if (!m_open) return;
    write(webSocketFrame(WebSocketOpcode::Text, text.toUtf8()));
}

void WebSocket::close(quint16 code) {
    if (!m_open) return;
    write(webSocketCloseFrame(code));
    finish();
}

void WebSocket::readSocket() {
    std::array<char, 16 * 1024> buffer;
    // One read per wake-up: a command fits in it many times over, and the notifier wakes us
    // again while more is waiting.
    const std::int64_t count = tcp::receive(m_socket, buffer.data(), qsizetype(buffer.size()));
    if (count > 0) return readAvailable(QByteArrayView(buffer.data(), qsizetype(count)));
    if (count == tcp::kWouldBlock) return;
    finish();  // the peer finished sending, or the connection broke
}

void WebSocket::readAvailable(QByteArrayView bytes) {
    if (!m_open) return;
    m_heardSincePing = true;
    m_messages.clear();
    const bool sound = m_reader.feed(bytes, m_messages);
    // Taken out first: a handler may close this socket and a later read reuse the list.
    std::vector<WebSocketMessage> messages = std::exchange(m_messages, {});
    QPointer<WebSocket> self(this);
    for (WebSocketMessage& message : messages) {
        handle(message);
        if (!self || !m_open) return;
    }
    messages.clear();
    m_messages = std::move(messages);  // its storage serves the next read
    if (!sound) close(m_reader.error());
}

void WebSocket::handle(WebSocketMessage& message) {
    switch (message.opcode) {
        case WebSocketOpcode::Text:
            Q_EMIT textReceived(QString::fromUtf8(message.payload));
            break;
        case WebSocketOpcode::Ping:
            write(webSocketFrame(WebSocketOpcode::Pong, message.payload));
            break;
        case WebSocketOpcode::Close:
            close(1000);
            break;
        default:  // binary messages and pongs carry nothing for us
            break;
    }
}

void WebSocket::write(const QByteArray& frame) {
    if (m_socket < 0) return;
    if (m_out.isEmpty()) {
        const std::int64_t sent = tcp::send(m_socket, frame.constData(), frame.size());
        if (sent == tcp::kFailed) return finish();
        if (sent == frame.size()) return;
        m_out = frame.mid(sent > 0 ? qsizetype(sent) : 0);
    } else {
        m_out += frame;
    }
    if (m_out.size() > kMaxUnsent) return finish();
    if (m_writable) m_writable->setEnabled(true);
}

void WebSocket::flushOutput() {
    while (!m_out.isEmpty() && m_socket >= 0) {
        const std::int64_t sent = tcp::send(m_socket, m_out.constData(), m_out.size());
        if (sent == tcp::kWouldBlock) return;
        if (sent == tcp::kFailed) {
            m_out.clear();
            closeSocket();
            return finish();
        }
        m_out.remove(0, qsizetype(sent));
    }
    if (m_writable) m_writable->setEnabled(false);
    // A connection that ended with output pending closes once that output is out.
    if (!m_open) closeSocket();
}

void WebSocket::finish() {
    if (!m_open) return;
    m_open = false;
    m_keepAlive.stop();
    if (m_readable) m_readable->setEnabled(false);
    // A close frame still on its way goes out first (while this object lives).
    if (m_out.isEmpty()) closeSocket();
    Q_EMIT closed();
}

void WebSocket::closeSocket() {
    // The notifiers go before the descriptor they watch.
    m_readable.reset();
    m_writable.reset();
    if (m_socket < 0) return;
    // Unread input would turn the close into a reset, which can discard the close frame before
    // the peer reads it: what is left is read and dropped first.
    std::array<char, 4096> dropped;
    for (int i = 0; i < 16 && tcp::receive(m_socket, dropped.data(), qsizetype(dropped.size())) > 0;
         ++i) {
    }
    tcp::close(std::exchange(m_socket, tcp::kNoDescriptor));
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
