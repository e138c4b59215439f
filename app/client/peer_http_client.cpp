#include "client/peer_http_client.h"

#include "client/socket_activity.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace beamlet {

using namespace std::chrono_literals;
namespace http = boost::beast::http;

namespace {

std::optional<std::chrono::milliseconds> g_timeoutCap;

std::chrono::milliseconds capped(std::chrono::milliseconds value) {
    return g_timeoutCap && *g_timeoutCap < value ? *g_timeoutCap : value;
}

// Body bytes read from disk and handed to the socket at a time, and how much may wait in the
// socket's own buffer before reading more: enough to keep the connection busy, little memory.
constexpr qint64 kChunk = 1024 * 1024;
constexpr qint64 kHighWater = 4 * 1024 * 1024;
// A body up to this size is sent in the same write as the head.
constexpr qint64 kInlineBody = 64 * 1024;

[[noreturn]] void fail(PeerRequestError::Kind kind, const QString& message) {
    throw PeerRequestError(kind, message);
}

bool isConnectFailure(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:  // unreachable host or network
        case QAbstractSocket::SocketAccessError:
        case QAbstractSocket::UnsupportedSocketOperationError:
            return true;
        default:
            return false;
    }
}

// Suspends until the socket reports anything or `limit` passes; resumes with whether it was
// activity. The resumption is queued: the step that goes on may close or abort the socket,
// which must not happen inside the socket's own signal.
class ActivityWait {
public:
    ActivityWait(SocketActivity* activity, std::chrono::milliseconds limit)
        : m_activity(activity), m_limit(limit) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        const auto finish = [this, handle](bool activity) {
            QObject::disconnect(m_connection);
            m_timer->stop();
            m_fired = activity;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        m_connection = QObject::connect(m_activity, &SocketActivity::happened, m_timer.get(),
                                        [finish] { finish(true); });
        QObject::connect(m_timer.get(), &QTimer::timeout, [finish] { finish(false); });
        m_timer->start(m_limit);
    }

    bool await_resume() const noexcept { return m_fired; }

private:
    SocketActivity* m_activity;
    std::chrono::milliseconds m_limit;
    std::unique_ptr<QTimer> m_timer;
    QMetaObject::Connection m_connection;
    bool m_fired = false;
};

}  // namespace

SocketActivity::SocketActivity(QTcpSocket* socket) : QObject(socket) {
    connect(socket, &QTcpSocket::bytesWritten, this, &SocketActivity::happened);
    connect(socket, &QTcpSocket::readyRead, this, &SocketActivity::happened);
    connect(socket, &QTcpSocket::stateChanged, this, &SocketActivity::happened);
    connect(socket, &QTcpSocket::errorOccurred, this, &SocketActivity::happened);
}

ClientTimeouts ClientTimeouts::pairing() {
    return {capped(15s), capped(15s), capped(15s)};
}

ClientTimeouts ClientTimeouts::transfer(std::chrono::milliseconds stall) {
    return {capped(30s), capped(stall), capped(stall)};
}

ClientTimeouts ClientTimeouts::messages() {
    return {capped(10s), capped(10s), capped(10s)};
}

void capClientTimeoutsForTesting(std::optional<std::chrono::milliseconds> cap) {
    g_timeoutCap = cap;
}

// One HTTP/1.1 connection, kept open between requests of the same operation when the peer
// allows it.
struct PeerHttpClient::Connection {
    std::unique_ptr<QTcpSocket> socket;
    SocketActivity* activity = nullptr;  // child of the socket
    QString host;
    quint16 port = 0;
    bool answered = false;  // the current request got at least part of an answer

    // Waits until the socket reports anything; false when `limit` passed first.
    ActivityWait waitForActivity(std::chrono::milliseconds limit) const {
        return ActivityWait(activity, limit);
    }
};

PeerHttpClient::PeerHttpClient(ClientTimeouts timeouts)
    : m_timeouts(timeouts), m_connection(std::make_unique<Connection>()) {}

PeerHttpClient::~PeerHttpClient() {
    if (m_connection->socket) m_connection->socket.release()->deleteLater();
}

QCoro::Task<PeerReply> PeerHttpClient::post(QUrl url, RawHeaders headers, QByteArray body) {
    const std::shared_ptr<QIODevice> source = std::make_shared<QBuffer>();
    auto* buffer = static_cast<QBuffer*>(source.get());
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    const UploadProgress noProgress;
    co_return co_await send(url, headers, source, body.size(), noProgress);
}

QCoro::Task<PeerReply> PeerHttpClient::postFile(QUrl url, RawHeaders headers, QString path,
                                                qint64 size, UploadProgress progress) {
    const std::shared_ptr<QIODevice> file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        fail(PeerRequestError::Kind::Client,
             QStringLiteral("Cannot read %1: %2").arg(path, file->errorString()));
    co_return co_await send(url, headers, file, size, progress);
}

QCoro::Task<PeerReply> PeerHttpClient::send(QUrl url, RawHeaders headers,
                                            std::shared_ptr<QIODevice> body, qint64 size,
                                            UploadProgress progress) {
    // A kept connection may have been closed by the peer meanwhile; that shows only when it is
    // used, so a request that failed on one before any answer is tried once on a new one.
    const bool reused = m_connection->socket &&
                        m_connection->socket->state() == QAbstractSocket::ConnectedState &&
                        m_connection->host == url.host() && m_connection->port == url.port(80);
    std::optional<PeerReply> reply;
    try {
        reply = co_await exchange(url, headers, body, size, progress, reused);
    } catch (const PeerRequestError& error) {
        if (!reused || m_connection->answered || error.kind() == PeerRequestError::Kind::TimedOut ||
            !body->seek(0))
            throw;
    }
    if (!reply) reply = co_await exchange(url, headers, body, size, progress, false);
    PeerReply result = *reply;
    co_return result;
}

QCoro::Task<PeerReply> PeerHttpClient::exchange(QUrl url, RawHeaders headers,
                                                std::shared_ptr<QIODevice> body, qint64 size,
                                                UploadProgress progress, bool reuse) {
    Connection& connection = *m_connection;
    const QString where = url.toString();
    const quint16 port = quint16(url.port(80));

    if (!reuse) {
        if (connection.socket) connection.socket.release()->deleteLater();
        connection.socket = std::make_unique<QTcpSocket>();
        connection.socket->setProxy(QNetworkProxy::NoProxy);  // peers are on the local network
        connection.activity = new SocketActivity(connection.socket.get());
        connection.host = url.host();
        connection.port = port;
        connection.socket->connectToHost(url.host(), port);
        while (connection.socket->state() != QAbstractSocket::ConnectedState) {
            if (connection.socket->state() == QAbstractSocket::UnconnectedState) {
                const QAbstractSocket::SocketError error = connection.socket->error();
                fail(isConnectFailure(error) ? PeerRequestError::Kind::CannotConnect
                                             : PeerRequestError::Kind::Client,
                     QStringLiteral("%1 (%2)").arg(connection.socket->errorString(), where));
            }
            // Awaited outside the condition: GCC 12 miscompiles a suspension inside one.
            const bool active = co_await connection.waitForActivity(m_timeouts.connect);
            if (!active) {
                connection.socket->abort();
                fail(PeerRequestError::Kind::TimedOut,
                     QStringLiteral("Connection timed out (%1)").arg(where));
            }
        }
        connection.socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    QTcpSocket* socket = connection.socket.get();
    connection.answered = false;

    const auto broken = [&] {
        const QString message = QStringLiteral("%1 (%2)").arg(socket->errorString(), where);
        socket->abort();
        fail(PeerRequestError::Kind::Client, message);
    };

    // The head, then the body as it is read.
    QByteArray head = "POST " + url.path(QUrl::FullyEncoded).toLatin1() +
                      " HTTP/1.1\r\nHost: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "content-length: " + QByteArray::number(size) + "\r\n\r\n";
    qint64 queued = 0;  // body bytes handed to the socket
    if (size <= kInlineBody) {
        // A small body goes out with its head in one write, at once: a folder of small files
        // then costs one system call and no round through the event loop per request here.
        const QByteArray chunk = body->read(size);
        head += chunk;
        queued = chunk.size();
    }
    socket->write(head);
    if (queued == size) socket->flush();

    qint64 reported = -1;
    const auto report = [&] {
        const qint64 sent = queued - qMin<qint64>(queued, socket->bytesToWrite());
        if (progress && sent != reported && sent > 0) progress(sent, size);
        reported = sent;
    };
    while (queued < size || socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState) broken();
        if (queued < size && socket->bytesToWrite() < kHighWater) {
            const QByteArray chunk = body->read(qMin(kChunk, size - queued));
            if (chunk.isEmpty())
                fail(PeerRequestError::Kind::Client,
                     QStringLiteral("Cannot read the file being sent: %1")
                         .arg(body->atEnd() ? QStringLiteral("it is shorter than its size")
                                            : body->errorString()));
            socket->write(chunk);
            queued += chunk.size();
            continue;
        }
        const bool active = co_await connection.waitForActivity(m_timeouts.send);
        if (!active) {
            socket->abort();
            fail(PeerRequestError::Kind::TimedOut,
                 QStringLiteral("Send timed out (%1)").arg(where));
        }
        report();
    }
    report();
    // The answer says everything arrived, even bytes too few to have been reported.
    if (progress && reported < size) progress(size, size);

    // The answer: Beast reads it, whatever framing the peer chose.
    http::response_parser<http::string_body> parser;
    parser.body_limit(std::uint64_t(4) << 20);
    while (!parser.is_done()) {
        QByteArray bytes = socket->readAll();
        if (bytes.isEmpty()) {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                // Only an answer that ends at the close may end that way (a parser that has
                // seen nothing would take the close for an empty answer).
                boost::beast::error_code ec;
                if (parser.got_some()) parser.put_eof(ec);
                if (ec || !parser.got_some() || !parser.is_done())
                    fail(PeerRequestError::Kind::Client,
                         QStringLiteral("The connection was closed before the answer (%1)")
                             .arg(where));
                break;
            }
            const bool active = co_await connection.waitForActivity(m_timeouts.receive);
            if (!active) {
                socket->abort();
                fail(PeerRequestError::Kind::TimedOut,
                     QStringLiteral("Receive timed out (%1)").arg(where));
            }
            continue;
        }
        connection.answered = true;
        qsizetype offset = 0;
        while (offset < bytes.size() && !parser.is_done()) {
            boost::beast::error_code ec;
            const std::size_t used = parser.put(
                boost::asio::buffer(bytes.constData() + offset, std::size_t(bytes.size() - offset)),
                ec);
            offset += qsizetype(used);
            if (ec == http::error::need_more) break;
            if (ec)
                fail(PeerRequestError::Kind::Client,
                     QStringLiteral("Bad answer from the peer: %1 (%2)")
                         .arg(QString::fromStdString(ec.message()), where));
        }
    }

    const auto& response = parser.get();
    if (!response.keep_alive()) socket->disconnectFromHost();
    const int status = int(response.result_int());
    if (status < 200 || status > 299)
        fail(PeerRequestError::Kind::Client,
             QStringLiteral("Error transferring %1 - server replied: %2 %3")
                 .arg(where)
                 .arg(status)
                 .arg(QString::fromStdString(std::string(response.reason()))));
    PeerReply result;
    result.status = status;
    result.body = QByteArray::fromStdString(response.body());
    co_return result;
}

}  // namespace beamlet
