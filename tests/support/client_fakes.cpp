/*
 * Gives client tests canned prompt answers and a small HTTP peer on the loopback address.
 * FakePrompts finishes its coroutines at once with preset members, and the two pickers throw
 * instead when fail is set. StubPeer parses what arrives on a connection, records each complete
 * request and answers it with the configured status and body, unless it is told to stay silent.
 * The parsing state belongs to a single connection, while requests, journal and the reply settings
 * are shared by all connections of a peer.
 */
#include "client_fakes.h"

#include <QFileInfo>
#include <QTcpSocket>

#include <stdexcept>

namespace beamlet::test {

namespace {

// Copies spelled out: GCC 12 moves from a data member named in a co_return.
template <typename T>
T copyOf(const T& value) {
    return value;
}

}  // namespace

QCoro::Task<std::optional<QList<PickedFile>>> FakePrompts::pickFiles() {
    // Thrown inside a coroutine, the exception is kept in the task and reaches the caller when the
    // task is awaited, not at the call.
    if (!fail.isEmpty()) throw std::runtime_error(fail.toStdString());
    co_return copyOf(files);
}

QCoro::Task<std::optional<QString>> FakePrompts::pickFolder() {
    if (!fail.isEmpty()) throw std::runtime_error(fail.toStdString());
    co_return copyOf(folder);
}

QCoro::Task<std::optional<QString>> FakePrompts::askMessage() {
    co_return copyOf(message);
}

QCoro::Task<std::optional<QString>> FakePrompts::askConnectionText() {
    co_return copyOf(connectionText);
}

PickedFile pickedFile(const QString& path) {
    const QFileInfo info(path);
    // For a file that does not exist QFileInfo reports a size of 0, so no error shows here.
    return PickedFile{info.fileName(), info.absoluteFilePath(), info.size()};
}

StubPeer::StubPeer() {
    // Port 0 lets the system choose a free port, so several peers can run side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
    });
}

void StubPeer::serve(QTcpSocket* socket) {
    socket->setParent(this);
    struct Parse {
        QByteArray head;
        StubRequest request;
        qint64 remaining = -1;  // -1: still reading the head
    };
    // Shared with the readyRead handler, because a request may be spread over several calls of it.
    auto parse = std::make_shared<Parse>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, parse] {
        while (socket->bytesAvailable() > 0) {
            if (parse->remaining < 0) {
                parse->head += socket->read(64 * 1024);
                const qsizetype end = parse->head.indexOf("\r\n\r\n");
                // The head may arrive in pieces. What has come so far is kept and searched again
                // once more bytes are there.
                if (end < 0) continue;
                QByteArray rest = parse->head.mid(end + 4);
                const QList<QByteArray> lines = parse->head.left(end).split('\n');
                const QList<QByteArray> first = lines.first().trimmed().split(' ');
                parse->request = StubRequest{};
                parse->request.method = first.value(0);
                parse->request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        parse->request.headers[lines[i].left(colon).trimmed().toLower()] =
                            lines[i].mid(colon + 1).trimmed();
                }
                // Without a content-length the body counts as empty and the request is complete in
                // this same pass.
                parse->remaining = parse->request.headers.value("content-length", "0").toLongLong();
                parse->head.clear();
                // With a length of 10 and 4 bytes behind the head, 4 go into the body here and 6
                // remain for the other branch. The size is counted even when bodies are discarded.
                if (!discardBodies) parse->request.body += rest.left(parse->remaining);
                parse->request.bodySize += qMin<qint64>(rest.size(), parse->remaining);
                parse->remaining -= qMin<qint64>(rest.size(), parse->remaining);
            } else {
                const QByteArray chunk = socket->read(qMin<qint64>(parse->remaining, 256 * 1024));
                if (!discardBodies) parse->request.body += chunk;
                parse->request.bodySize += chunk.size();
                parse->remaining -= chunk.size();
            }
            if (parse->remaining == 0) {
                // Back to reading a head, so the next request on a kept connection starts afresh.
                parse->remaining = -1;
                // Recorded before the reply is written, so a client that has its answer can rely
                // on the request being listed.
                requests.append(parse->request);
                if (journal)
                    journal->append(tag + QLatin1Char(' ') +
                                    QString::fromUtf8(parse->request.headers.value("x-file-name")));
                if (silent) continue;
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " Stub\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(replyBody.size()) + "\r\n\r\n" + replyBody);
                if (closeAfterReply) {
                    socket->disconnectFromHost();
                    return;
                }
            }
        }
    });
}

}  // namespace beamlet::test
