/*
 * Speaks HTTP/1.1 over a plain TCP socket with requests put together by hand, so a test decides
 * the exact bytes a server sees. Waiting goes through spinUntil, which runs the event loop, so a
 * server living in the same thread can make progress meanwhile. httpRequest joins the parts:
 * connect, send the head from requestHead with the body behind it, then waitForReply. The end of
 * an answer is the peer closing the connection, which is why requestHead asks for "connection:
 * close".
 */
#include "endpoint_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTimer>

#include <algorithm>

namespace beamlet::test {

// The condition is tested before the clock starts, so one that already holds returns true without
// running any events.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;  // ends the wait below even when no other event comes
    wake.start(10);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents leaves deleteLater requests pending, so they are delivered by hand; a
        // condition that waits for such an object to go would otherwise time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) return true;
    }
    return done();
}

// Names match in any letter case, and a repeated header yields its first value.
std::optional<QByteArray> HttpReply::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

RawHttpConnection::RawHttpConnection(quint16 port, const QString& fromAddress) {
    // The bound address is the one the server sees as the client's; port 0 lets the system choose
    // the local port.
    m_socket.bind(QHostAddress(fromAddress), 0);
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    (void)spinUntil(
        [this] {
            // A refused connection ends this wait as well as a made one, so the object may come
            // out unconnected; send then returns false.
            return m_socket.state() != QAbstractSocket::ConnectingState &&
                   m_socket.state() != QAbstractSocket::HostLookupState;
        },
        10000);
}

bool RawHttpConnection::send(const QByteArray& bytes, int timeoutMs) {
    if (!isConnected()) return false;
    m_socket.write(bytes);
    // An empty write buffer means the bytes were handed to the system, not that the peer has read
    // them.
    return spinUntil([this] { return m_socket.bytesToWrite() == 0 || !isConnected(); },
                     timeoutMs) &&
           m_socket.bytesToWrite() == 0;
}

bool RawHttpConnection::sendGenerated(qint64 total,
                                      const std::function<QByteArray(qint64)>& nextChunk,
                                      int timeoutMs) {
    // About 1 MiB is kept queued, so a huge body is produced piece by piece instead of sitting in
    // memory whole.
    constexpr qint64 kQueued = 1024 * 1024;
    qint64 sent = 0;
    const auto topUp = [&] {
        while (sent < total && m_socket.bytesToWrite() < kQueued && isConnected()) {
            // nextChunk gets the offset reached so far and must return at least one byte, or this
            // loop makes no progress. With total 10 and chunks of 4 it is asked at 0, 4 and 8, and
            // the last chunk is cut to 2.
            QByteArray chunk = nextChunk(sent);
            if (chunk.size() > total - sent) chunk.truncate(total - sent);
            sent += m_socket.write(chunk);
        }
    };
    const QMetaObject::Connection connection =
        QObject::connect(&m_socket, &QTcpSocket::bytesWritten, &m_socket, topUp);
    // The first fill is done by hand, because bytesWritten fires after something has been written.
    topUp();
    const bool done =
        spinUntil([&] { return !isConnected() || (sent == total && m_socket.bytesToWrite() == 0); },
                  timeoutMs);
    // topUp refers to locals of this call, so it must be disconnected before they go out of scope.
    QObject::disconnect(connection);
    return done && sent == total && m_socket.bytesToWrite() == 0;
}

HttpReply RawHttpConnection::waitForReply(bool headRequest, int timeoutMs) {
    QByteArray received;
    const auto collect = [&] { received += m_socket.readAll(); };
    (void)spinUntil(
        [&] {
            collect();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    collect();

    HttpReply reply;
    const qsizetype end = received.indexOf("\r\n\r\n");
    // Without a full head, or with a malformed status line below, the reply goes back with its
    // status not filled in.
    if (end < 0) return reply;
    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2) return reply;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // The body stays as it came: a chunked answer still holds its size lines.
    reply.body = received.mid(end + 4);
    // An answer to HEAD may announce the length of a body it does not carry, so the length check
    // would wrongly reject it.
    if (!headRequest) {
        if (const auto length = reply.header("content-length")) {
            // An answer cut short by the connection does not count as an answer.
            if (reply.body.size() < length->toLongLong()) return reply;
        }
    }
    reply.status = statusLine[1].toInt();
    return reply;
}

QByteArray requestHead(const QByteArray& method, const QByteArray& target,
                       const HeaderFields& headers, std::optional<qint64> contentLength) {
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\n";
    // "host: 127.0.0.1" unless the caller names its own.
    const bool ownHost = std::any_of(headers.begin(), headers.end(), [](const auto& field) {
        return field.first.compare("host", Qt::CaseInsensitive) == 0;
    });
    if (!ownHost) head += "host: 127.0.0.1\r\n";
    head += "connection: close\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    // A length of 0 is still written; an absent one leaves the header out.
    if (contentLength) head += "content-length: " + QByteArray::number(*contentLength) + "\r\n";
    return head + "\r\n";
}

HttpReply httpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                      const QByteArray& body, const HeaderFields& headers,
                      const QString& fromAddress) {
    RawHttpConnection connection(port, fromAddress);
    bool framed = false;  // the caller sets its own framing, e.g. a chunked body
    for (const auto& [name, value] : headers)
        framed = framed || name.compare("content-length", Qt::CaseInsensitive) == 0 ||
                 name.compare("transfer-encoding", Qt::CaseInsensitive) == 0;
    // An empty POST still announces "content-length: 0", while an empty GET announces nothing.
    const bool withLength = !framed && (!body.isEmpty() || method == "POST");
    connection.send(requestHead(method, target, headers,
                                withLength ? std::optional<qint64>(body.size()) : std::nullopt) +
                    body);
    return connection.waitForReply(method == "HEAD");
}

// Sizes are hexadecimal: "hello" and a ten-byte chunk become "5", "hello", "a", the ten bytes,
// then the closing "0". Empty chunks are skipped because a size of 0 would end the body early.
QByteArray chunkedBody(const QList<QByteArray>& chunks) {
    QByteArray body;
    for (const QByteArray& chunk : chunks)
        if (!chunk.isEmpty())
            body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return body + "0\r\n\r\n";
}

}  // namespace beamlet::test
