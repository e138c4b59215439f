/*
 * Reads size-limited text bodies and builds the refusal responses for oversized or too frequent
 * requests.
 */
#include "server/text_body.h"

namespace beamlet {

QCoro::Task<std::optional<QString>> readTextBody(http::Request& request) {
    const std::optional<quint64> declared = request.contentLength();
    // Without a declared length this check is skipped and the limit given to readText decides;
    // exactly kMaxTextBody passes here.
    if (declared && *declared > quint64(kMaxTextBody)) co_return std::nullopt;
    try {
        QString text = co_await request.readText(kMaxTextBody);
        co_return text;
    } catch (const http::BodyTooLarge&) {
        co_return std::nullopt;
    }
}

http::Response payloadTooLarge() {
    return http::Response::text(413, QStringLiteral("Payload Too Large"));
}

http::Response tooManyRequests() {
    return http::Response::text(429, QStringLiteral("Too Many Requests"));
}

}  // namespace beamlet
