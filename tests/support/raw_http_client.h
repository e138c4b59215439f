#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace beamlet::test {

// Runs the event loop until `done` holds or the time is up; returns whether `done` held. Unlike
// QTest::qWaitFor it does not sleep between checks, so bulk transfers in one thread run at speed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

struct RawResponse {
    int status = 0;
    QByteArray reason;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Sends raw bytes over one loopback TCP connection and reads the answers, one after the other.
// For malformed input, pipelining and connection handling that ordinary clients do not produce.
// Waiting runs the event loop, so a server in the same thread keeps serving.
class RawHttpClient {
public:
    explicit RawHttpClient(quint16 port,
                           const QHostAddress& host = QHostAddress(QHostAddress::LocalHost));

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes);
    // The next complete answer; nothing if none arrives in time or the connection ends first.
    // `headRequest`: the answer belongs to a HEAD request and has no body whatever its headers say.
    std::optional<RawResponse> readResponse(bool headRequest = false, int timeoutMs = 5000);
    // Waits until the server has closed the connection.
    bool waitForClosed(int timeoutMs = 5000);
    // Bytes received that were not part of an answer read so far.
    QByteArray unparsed() const { return m_received; }
    QTcpSocket& socket() { return m_socket; }

private:
    struct Parser;
    void collect();

    QTcpSocket m_socket;
    QByteArray m_received;
    std::shared_ptr<Parser> m_parser;  // the answer being read, when one has begun
};

}  // namespace beamlet::test
