#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QFile;

namespace beamlet::http {

// Header fields in arrival order; names compare without regard to case.
class HeaderList {
public:
    void add(QByteArray name, QByteArray value);
    // Replaces every field of that name by one field.
    void set(const QByteArray& name, QByteArray value);
    std::optional<QByteArray> value(QByteArrayView name) const;
    bool contains(QByteArrayView name) const { return value(name).has_value(); }
    const QList<std::pair<QByteArray, QByteArray>>& fields() const { return m_fields; }

private:
    QList<std::pair<QByteArray, QByteArray>> m_fields;
};

// Thrown by body reads when the connection breaks or the body is malformed.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by Request::readAll and readText when the body is longer than the caller allows.
class BodyTooLarge : public ConnectionError {
public:
    BodyTooLarge() : ConnectionError("Request body too large") {}
};

// Where a request body comes from; the connection implements it.
class BodySource {
public:
    virtual ~BodySource() = default;
    // The next piece of the body, or nothing once the body is complete. Reading is what pulls
    // data off the socket: a handler that stops reading stops the sender (TCP backpressure).
    virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
    // A rest shorter than this is never streamed: starting the thread would cost more than it
    // saves. Callers check it before preparing a writer.
    static constexpr quint64 kStreamAtLeast = 4 * 1024 * 1024;
    // Reads the rest of the body on a thread of its own, handing each piece to `write` on that
    // thread as it arrives; `progress` hears on the event loop, now and then and at the end, how
    // many bytes of the rest were written. For a large body this costs far less than next().
    // False, with nothing read, where the body is not read this way (a short or chunked one, or
    // too many such reads at once); next() then reads it as usual. Throws what next() throws,
    // and rethrows what `write` threw.
    using DirectWrite = std::function<void(const char* data, qint64 size)>;
    virtual QCoro::Task<bool> streamRest(DirectWrite write, std::function<void(quint64)> progress);
};

class Request {
public:
    QByteArray method;  // upper case
    QByteArray target;  // as sent
    QByteArray path;    // target without the query, still percent-encoded
    HeaderList headers;
    QString remoteAddress;                 // IP of the TCP peer in text form; empty when unknown
    QHash<QByteArray, QByteArray> params;  // route parameters such as <filename>, still encoded
    BodySource* body = nullptr;            // null for requests without a body

    // The declared body length, when the request has a valid "content-length".
    std::optional<quint64> contentLength() const;

    // The next body chunk, or nothing at the end of the body. Throws ConnectionError.
    QCoro::Task<std::optional<QByteArray>> readChunk();
    // The whole body; throws BodyTooLarge when it is longer than maxBytes.
    QCoro::Task<QByteArray> readAll(qsizetype maxBytes = 16 * 1024 * 1024);
    // The whole body as text, decoded with the charset of "content-type" (UTF-8 when none).
    QCoro::Task<QString> readText(qsizetype maxBytes = 16 * 1024 * 1024);
};

// A response. Small bodies live in `body`; a file body is streamed from disk by the server.
struct Response {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    // When set, the body is this open file's next `fileSize` bytes, read off the main loop.
    std::shared_ptr<QFile> file;
    qint64 fileSize = 0;
    // For a 101 answer: once it is sent, the connection's socket (a tcp::Descriptor) and the
    // bytes that followed the request leave the HTTP side for good and are handed here.
    std::function<void(std::intptr_t socket, QByteArray buffered)> takeOver;

    // A text answer: UTF-8 with "content-length"; "charset=utf-8" is added to the content type
    // when the text is not plain ASCII (no type given then means "application/octet-stream").
    static Response text(int status, const QString& text, const QByteArray& contentType = {});
};

using Handler = std::function<QCoro::Task<Response>(Request&)>;

// A handler's answer that is ready without waiting.
QCoro::Task<Response> ready(Response response);

}  // namespace beamlet::http
