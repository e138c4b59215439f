#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace beamlet {

// How long each phase of a request may stay without progress.
struct ClientTimeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds send;
    std::chrono::milliseconds receive;

    static ClientTimeouts pairing();  // 15 s each
    // Connect 30 s; send and receive `stall`, two hours unless the session shortens it.
    static ClientTimeouts transfer(std::chrono::milliseconds stall = std::chrono::hours(2));
    static ClientTimeouts messages();  // 10 s each (chat and clipboard)
};

// Tests cap every time-out at `cap` so that a silent peer fails quickly; nothing resets it.
void capClientTimeoutsForTesting(std::optional<std::chrono::milliseconds> cap);

// A failed request, with the kind of failure the user is told about.
class PeerRequestError : public std::runtime_error {
public:
    enum class Kind {
        TimedOut,       // connect, send or receive time-out
        CannotConnect,  // refused, unreachable, unknown host
        Client,         // any other failure of the request, error statuses included
    };
    PeerRequestError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;
// Bytes of the body sent so far and the body's total (-1 when unknown).
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

struct PeerReply {
    int status = 0;
    QByteArray body;
};

// One client per operation: its own connection (kept open between its requests when the peer
// allows), its own time-outs. Statuses outside 200-299 are errors. Plain HTTP/1.1 written
// straight to the socket: bodies go out in large chunks on the event loop, several times faster
// than through a general-purpose client that hands every small chunk to a worker thread.
class PeerHttpClient {
public:
    explicit PeerHttpClient(ClientTimeouts timeouts);
    ~PeerHttpClient();
    PeerHttpClient(const PeerHttpClient&) = delete;
    PeerHttpClient& operator=(const PeerHttpClient&) = delete;

    QCoro::Task<PeerReply> post(QUrl url, RawHeaders headers, QByteArray body);
    // The file is streamed from disk, with "content-length" set to `size`.
    QCoro::Task<PeerReply> postFile(QUrl url, RawHeaders headers, QString path, qint64 size,
                                    UploadProgress progress);

private:
    struct Connection;
    QCoro::Task<PeerReply> send(QUrl url, RawHeaders headers, std::shared_ptr<QIODevice> body,
                                qint64 size, UploadProgress progress);
    QCoro::Task<PeerReply> exchange(QUrl url, RawHeaders headers, std::shared_ptr<QIODevice> body,
                                    qint64 size, UploadProgress progress, bool reuse);

    ClientTimeouts m_timeouts;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace beamlet
