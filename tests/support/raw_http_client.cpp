#include "raw_http_client.h"

#include <QTest>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace beamlet::test {

namespace http = boost::beast::http;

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

std::optional<RawResponse> RawHttpClient::readResponse(bool headRequest, int timeoutMs) {
    std::optional<RawResponse> result;
    auto tryParse = [&] {
        collect();
        http::response_parser<http::string_body> parser;
        parser.eager(true);
        parser.skip(headRequest);
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        boost::beast::error_code error;
        const std::size_t used =
            parser.put(boost::asio::const_buffer(m_received.constData(),
                                                 static_cast<std::size_t>(m_received.size())),
                       error);
        if (!parser.is_done() && m_socket.state() != QAbstractSocket::ConnectedState &&
            parser.is_header_done()) {
            parser.put_eof(error);  // an answer that ends with the connection
        }
        if (!parser.is_done()) return false;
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
        m_received.remove(0, static_cast<qsizetype>(used));
        result = std::move(response);
        return true;
    };
    (void)QTest::qWaitFor(
        [&] { return tryParse() || m_socket.state() != QAbstractSocket::ConnectedState; },
        timeoutMs);
    if (!result) tryParse();
    return result;
}

bool RawHttpClient::waitForClosed(int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            collect();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

}  // namespace beamlet::test
