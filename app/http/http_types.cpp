/*
 * Implements header lookup, the pulling of request bodies and the building of text answers. Body
 * reads build on each other: readText awaits readAll, which loops over readChunk, which asks the
 * body source for its next piece, so an exception from the source passes up to the handler.
 * Reading consumes the source, so bytes one call has taken are gone for the next.
 */
#include "http/http_types.h"

#include <QStringDecoder>

namespace beamlet::http {

// Declines without touching either callback, so a source that does not override this is read
// through next().
QCoro::Task<bool> BodySource::streamRest(DirectWrite, std::function<void(quint64)>) {
    co_return false;
}

void HeaderList::add(QByteArray name, QByteArray value) {
    m_fields.append({std::move(name), std::move(value)});
}

void HeaderList::set(const QByteArray& name, QByteArray value) {
    m_fields.removeIf(
        [&](const auto& field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
    // The replacement goes to the end, whatever place the old field had.
    m_fields.append({name, std::move(value)});
}

std::optional<QByteArray> HeaderList::value(QByteArrayView name) const {
    for (const auto& [fieldName, fieldValue] : m_fields) {
        // The first match wins when a name occurs more than once.
        if (QByteArrayView(fieldName).compare(name, Qt::CaseInsensitive) == 0) return fieldValue;
    }
    return std::nullopt;
}

std::optional<quint64> Request::contentLength() const {
    const auto raw = headers.value("content-length");
    if (!raw) return std::nullopt;
    const QByteArray text = raw->trimmed();
    if (text.isEmpty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    bool ok = false;
    const quint64 length = text.toULongLong(&ok, 10);
    // Text that is not a number, or one beyond 64 bits, looks the same to callers as an absent
    // header.
    if (!ok) return std::nullopt;
    return length;
}

QCoro::Task<std::optional<QByteArray>> Request::readChunk() {
    if (!body) co_return std::nullopt;
    co_return co_await body->next();
}

QCoro::Task<QByteArray> Request::readAll(qsizetype maxBytes) {
    QByteArray all;
    while (auto chunk = co_await readChunk()) {
        // With a limit of 10 and 8 bytes held, a chunk of 2 still fits, while one of 3 throws
        // before it is copied.
        if (chunk->size() > maxBytes - all.size()) throw BodyTooLarge();
        all.append(*chunk);
    }
    co_return all;
}

namespace {

// The charset parameter of a content type such as `text/plain; charset="ISO-8859-1"`.
QByteArray charsetOf(const QByteArray& contentType) {
    const auto parameters = contentType.split(';');
    // Part 0 is the media type itself, so parameters start at 1.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0) continue;
        if (parameter.left(equals).trimmed().toLower() != "charset") continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size check keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.mid(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

QCoro::Task<QString> Request::readText(qsizetype maxBytes) {
    const QByteArray bytes = co_await readAll(maxBytes);
    const QByteArray charset = charsetOf(headers.value("content-type").value_or(QByteArray()));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A charset this system cannot decode falls back to UTF-8 rather than failing the request.
        if (decoder.isValid()) co_return decoder.decode(bytes);
    }
    co_return QString::fromUtf8(bytes);
}

Response Response::text(int status, const QString& text, const QByteArray& contentType) {
    Response response;
    response.status = status;
    response.body = text.toUtf8();
    QByteArray type = contentType;
    if (!isAscii(response.body)) {
        if (type.isEmpty()) {
            type = "application/octet-stream; charset=utf-8";
        } else if (charsetOf(type).isEmpty()) {
            type += "; charset=utf-8";
        }
    }
    if (!type.isEmpty()) response.headers.set("content-type", type);
    // Counts encoded bytes, not characters: "é" gives 2.
    response.headers.set("content-length", QByteArray::number(response.body.size()));
    return response;
}

// Taking the response by value keeps it in the coroutine's own frame.
QCoro::Task<Response> ready(Response response) {
    co_return response;
}

}  // namespace beamlet::http
