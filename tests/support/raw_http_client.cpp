#include "raw_http_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace beamlet::test {

namespace http = boost::beast::http;

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;  // wakes the loop now and then, so that the deadline is noticed
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

std::optional<QByteArray> RawResponse::header(QByteArrayView name) const {
    for (const auto& [fieldName, value] : headers) {
        if (QByteArrayView(fieldName).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

RawHttpClient::RawHttpClient(quint16 port, const QHostAddress& host) {
    m_socket.connectToHost(host, port);
    m_socket.waitForConnected(5000);
}

void RawHttpClient::send(const QByteArray& bytes) {
    m_socket.write(bytes);
}

void RawHttpClient::collect() {
    m_received += m_socket.readAll();
}

struct RawHttpClient::Parser {
    http::response_parser<http::string_body> parser;
};

std::optional<RawResponse> RawHttpClient::readResponse(bool headRequest, int timeoutMs) {
    if (!m_parser) {
        m_parser = std::make_shared<Parser>();
        m_parser->parser.eager(true);
        m_parser->parser.skip(headRequest);
        m_parser->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    }
    auto& parser = m_parser->parser;
    // Fed as bytes arrive, so a long answer is parsed once, not again on every arrival.
    auto complete = [&] {
        collect();
        boost::beast::error_code error;
        while (!m_received.isEmpty() && !parser.is_done()) {
            const std::size_t used =
                parser.put(boost::asio::const_buffer(m_received.constData(),
                                                     static_cast<std::size_t>(m_received.size())),
                           error);
            m_received.remove(0, static_cast<qsizetype>(used));
            if (used == 0 || (error && error != http::error::need_more)) break;
        }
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
    RawResponse response;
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
    m_parser.reset();
    return response;
}

bool RawHttpClient::waitForClosed(int timeoutMs) {
    return waitUntil(
        [&] {
            collect();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

}  // namespace beamlet::test
