/*
 * Turns a posted JSON message into a history entry and, when the sender's address is known, a
 * pairing request. Body size, JSON shape and quota are checked in that order, and the quota is
 * charged before prepend, so a refused message leaves no entry. An unreadable body and malformed
 * JSON share one 500 answer.
 */
#include "server/message_handler.h"

#include "core/pairing_requests.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "server/address_quota.h"
#include "server/json_text.h"
#include "server/text_body.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet {

QCoro::Task<http::Response> handleMessage(MessageEndpoint endpoint, http::Request& request) {
    const http::Response failure =
        http::Response::text(500, QStringLiteral("Internal Server Error"));
    std::optional<QString> body;
    try {
        body = co_await readTextBody(request);
    } catch (const std::exception&) {
        co_return failure;
    }
    if (!body) co_return payloadTooLarge();

    const QJsonDocument json = QJsonDocument::fromJson(body->toUtf8());
    if (!json.isObject()) co_return failure;
    const QJsonObject object = json.object();
    const QJsonValue text = object["text"];
    const QJsonValue sender = object["sender"];
    // A missing or null sender passes and becomes "Unknown"; a number such as 5 is refused, not
    // converted.
    if (!text.isString() || (!isMissing(sender) && !sender.isString())) co_return failure;

    const QString senderName = isMissing(sender) ? QStringLiteral("Unknown") : sender.toString();
    const QString entry = history_entry::message(senderName, text.toString());
    // QString holds UTF-16 units of two bytes, so an entry of 100 units is charged as 200.
    if (endpoint.quota && !endpoint.quota->take(request.remoteAddress, entry.size() * 2))
        co_return tooManyRequests();
    if (endpoint.history) endpoint.history->prepend(entry);

    if (endpoint.requests && !request.remoteAddress.isEmpty())
        endpoint.requests->ask({senderName, request.remoteAddress, QStringLiteral("mobile")});

    co_return http::Response::text(200, QStringLiteral("Message received"));
}

}  // namespace beamlet
