#include "server/message_handler.h"

#include "core/pairing_requests.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "server/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet {

QCoro::Task<http::Response> handleMessage(MessageEndpoint endpoint, http::Request& request) {
    const http::Response failure =
        http::Response::text(500, QStringLiteral("Internal Server Error"));
    QString body;
    try {
        body = co_await request.readText();
    } catch (const std::exception&) {
        co_return failure;
    }

    const QJsonDocument json = QJsonDocument::fromJson(body.toUtf8());
    if (!json.isObject()) co_return failure;
    const QJsonObject object = json.object();
    const QJsonValue text = object["text"];
    const QJsonValue sender = object["sender"];
    if (!text.isString() || (!isMissing(sender) && !sender.isString())) co_return failure;

    const QString senderName = isMissing(sender) ? QStringLiteral("Unknown") : sender.toString();
    if (endpoint.history)
        endpoint.history->prepend(history_entry::message(senderName, text.toString()));

    if (endpoint.requests && !request.remoteAddress.isEmpty())
        endpoint.requests->ask({senderName, request.remoteAddress, QStringLiteral("mobile")});

    co_return http::Response::text(200, QStringLiteral("Message received"));
}

}  // namespace beamlet
