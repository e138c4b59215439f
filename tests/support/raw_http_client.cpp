/*
 * Speaks HTTP/1.1 over a plain TCP socket, so that the caller decides which bytes go out, and
 * parses the answers with Beast. Arriving bytes gather in m_received; readResponse() feeds them to
 * a parser kept across calls and leaves whatever follows one answer for the next. Waits go through
 * waitUntil(), which runs the event loop, so a server in the same thread can answer meanwhile.
 * httpRequest() joins the pieces for one exchange: it sends a head with "connection: close" and
 * the body, then parses once the connection has ended.
 */
#include "raw_http_client.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <limits>

namespace beamlet::test {

namespace http = boost::beast::http;

// Names match in any letter case and the first of repeated fields wins. An absent field gives
// nullopt, which differs from a field with an empty value.
std::optional<QByteArray> HttpReply::header(QByteArrayView name) const {
    for (const auto& [fieldName, value] : headers) {
        if (QByteArrayView(fieldName).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

// Waits up to 10 seconds for the connection to succeed or fail and reports neither, so callers ask
// isConnected(). A non-null `from` is bound before connecting, because that fixes the source
// address; port 0 lets the system pick the port.
RawHttpClient::RawHttpClient(quint16 port, const QHostAddress& host, const QHostAddress& from) {
    if (!from.isNull()) m_socket.bind(from, 0);
    m_socket.connectToHost(host, port);
    (void)waitUntil(
        [this] {
            return m_socket.state() != QAbstractSocket::ConnectingState &&
                   m_socket.state() != QAbstractSocket::HostLookupState;
        },
        10000);
}

void RawHttpClient::send(const QByteArray& bytes) {
    m_socket.write(bytes);
}

// True means that the socket's buffer was handed to the operating system, not that the peer has
// read it.
bool RawHttpClient::sendAll(const QByteArray& bytes, int timeoutMs) {
    if (!isConnected()) return false;
    m_socket.write(bytes);
    return waitUntil([this] { return m_socket.bytesToWrite() == 0 || !isConnected(); },
                     timeoutMs) &&
           m_socket.bytesToWrite() == 0;
}

// `nextChunk` receives the number of bytes queued so far and must return at least one byte, or the
// loop would not advance. Refilling on bytesWritten keeps the queue near 1 MiB plus one chunk,
// whatever the total.
bool RawHttpClient::sendGenerated(qint64 total, const std::function<QByteArray(qint64)>& nextChunk,
                                  int timeoutMs) {
    constexpr qint64 kQueued = 1024 * 1024;
    qint64 sent = 0;
    const auto topUp = [&] {
        while (sent < total && m_socket.bytesToWrite() < kQueued && isConnected()) {
            QByteArray chunk = nextChunk(sent);
            // The last chunk may overshoot: with a total of 10 and 8 sent, a chunk of 4 is cut to
            // 2.
            if (chunk.size() > total - sent) chunk.truncate(total - sent);
            sent += m_socket.write(chunk);
        }
    };
    const QMetaObject::Connection connection =
        QObject::connect(&m_socket, &QTcpSocket::bytesWritten, &m_socket, topUp);
    // The first fill is made by hand, as bytesWritten comes only after something was written.
    topUp();
    const bool done =
        waitUntil([&] { return !isConnected() || (sent == total && m_socket.bytesToWrite() == 0); },
                  timeoutMs);
    // topUp refers to locals of this call, so a later bytesWritten must not reach it.
    QObject::disconnect(connection);
    return done && sent == total && m_socket.bytesToWrite() == 0;
}

void RawHttpClient::collect() {
    m_received += m_socket.readAll();
}

struct RawHttpClient::Parser {
    http::response_parser<http::string_body> parser;
};

std::optional<HttpReply> RawHttpClient::readResponse(bool headRequest, int timeoutMs) {
    // A parser left by a call that ran out of time continues where it stopped; `headRequest`
    // counts only when a new one is made.
    if (!m_parser) {
        m_parser = std::make_shared<Parser>();
        // Lets put() go on into the body instead of returning once the header is complete.
        m_parser->parser.eager(true);
        m_parser->parser.skip(headRequest);
        // Beast's default body limit would make large answers fail.
        m_parser->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    }
    auto& parser = m_parser->parser;
    // Fed as bytes arrive, so a long answer is parsed once, not again on every arrival.
    auto complete = [&] {
        collect();
        boost::beast::error_code error;
        // Stopping at the end of one answer leaves the bytes of a pipelined next one in
        // m_received.
        while (!m_received.isEmpty() && !parser.is_done()) {
            const std::size_t used =
                parser.put(boost::asio::const_buffer(m_received.constData(),
                                                     static_cast<std::size_t>(m_received.size())),
                           error);
            m_received.remove(0, static_cast<qsizetype>(used));
            // need_more is no failure: the unconsumed part of a line stays buffered until more
            // arrives. Without the test for 0 the loop would spin on it.
            if (used == 0 || (error && error != http::error::need_more)) break;
        }
        // Completes a body that has neither a length nor chunks. One cut short of its announced
        // length stays unfinished and gives nullopt.
        if (!parser.is_done() && parser.is_header_done() &&
            m_socket.state() != QAbstractSocket::ConnectedState) {
            parser.put_eof(error);  // an answer that ends with the connection
        }
        return parser.is_done();
    };
    waitUntil([&] { return complete() || m_socket.state() != QAbstractSocket::ConnectedState; },
              timeoutMs);
    if (!complete()) return std::nullopt;

    const auto& message = parser.get();
    HttpReply response;
    response.status = static_cast<int>(message.result_int());
    response.reason =
        QByteArray(message.reason().data(), static_cast<qsizetype>(message.reason().size()));
    for (const auto& field : message) {
        response.headers.append(
            {QByteArray(field.name_string().data(),
                        static_cast<qsizetype>(field.name_string().size())),
             QByteArray(field.value().data(), static_cast<qsizetype>(field.value().size()))});
    }
    response.body =
        QByteArray(message.body().data(), static_cast<qsizetype>(message.body().size()));
    // Only after the copies above, since `message` lives inside the parser; the next call then
    // starts a new answer.
    m_parser.reset();
    return response;
}

// Everything is collected first, so the parse itself needs no waiting time. Bytes beyond the
// answer are added to the body, which makes a body sent after a HEAD answer visible. Without a
// complete answer the result is a default HttpReply.
HttpReply RawHttpClient::waitForReply(bool headRequest, int timeoutMs) {
    (void)waitForClosed(timeoutMs);
    std::optional<HttpReply> reply = readResponse(headRequest, 0);
    if (!reply) return {};
    reply->body += m_received;
    m_received.clear();
    return *reply;
}

bool RawHttpClient::waitForClosed(int timeoutMs) {
    return waitUntil(
        [&] {
            // Collected before the state is tested, so bytes that came together with the close are
            // kept.
            collect();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

// Fields are written as given, without checks, and the blank line is included: the caller appends
// the body directly.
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
    if (contentLength) head += "content-length: " + QByteArray::number(*contentLength) + "\r\n";
    return head + "\r\n";
}

HttpReply httpRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                      const QByteArray& body, const HeaderFields& headers,
                      const QString& fromAddress) {
    RawHttpClient client(port, QHostAddress(QHostAddress::LocalHost), QHostAddress(fromAddress));
    bool framed = false;  // the caller sets its own framing, e.g. a chunked body
    for (const auto& [name, value] : headers)
        framed = framed || name.compare("content-length", Qt::CaseInsensitive) == 0 ||
                 name.compare("transfer-encoding", Qt::CaseInsensitive) == 0;
    // An empty GET gets no length, an empty POST gets "content-length: 0", and a body of 5 bytes
    // gets 5 unless the caller framed it.
    const bool withLength = !framed && (!body.isEmpty() || method == "POST");
    client.sendAll(requestHead(method, target, headers,
                               withLength ? std::optional<qint64>(body.size()) : std::nullopt) +
                   body);
    return client.waitForReply(method == "HEAD");
}

QByteArray chunkedBody(const QList<QByteArray>& chunks) {
    QByteArray body;
    // An empty chunk would read as the end of the body. Sizes are hexadecimal: 16 bytes are
    // announced as "10", and "hello" alone gives "5\r\nhello\r\n0\r\n\r\n".
    for (const QByteArray& chunk : chunks)
        if (!chunk.isEmpty())
            body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return body + "0\r\n\r\n";
}

}  // namespace beamlet::test
