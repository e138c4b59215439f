/*
 * Takes text posted by a known device and puts it on the clipboard. The request is read and
 * checked first, and a failed check ends it with an error reply before the clipboard is touched.
 * Then the text is remembered, written, added to the history and announced, in that order. The
 * home screen can close during either wait, so its pointers are tested again after each.
 */
#include "server/clipboard_handler.h"

#include "core/clipboard.h"
#include "core/clipboard_memory.h"
#include "core/device_registry.h"
#include "core/notifier.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "server/address_quota.h"
#include "server/json_text.h"
#include "server/text_body.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet {

namespace {

constexpr QRgb kCopiedGreen = 0xFF2E7D32;

}  // namespace

QCoro::Task<http::Response> handleClipboard(ClipboardEndpoint endpoint, http::Request& request) {
    const http::Response failure =
        http::Response::text(500, QStringLiteral("Internal Server Error"));
    std::optional<QString> body;
    try {
        body = co_await readTextBody(request);
    } catch (const std::exception&) {
        co_return failure;
    }
    if (!body) co_return payloadTooLarge();
    if (!endpoint.devices || !endpoint.memory) co_return failure;
    if (!endpoint.devices->isKnown(request.remoteAddress))
        co_return http::Response::text(403, QStringLiteral("Forbidden"));

    const QJsonDocument json = QJsonDocument::fromJson(body->toUtf8());
    if (!json.isObject()) co_return failure;
    const QJsonObject object = json.object();
    const QJsonValue text = object["text"];
    // A missing text passes here and becomes the empty string below, which is answered with 200
    // and leaves the clipboard alone; a number is refused.
    if (!isMissing(text) && !text.isString()) co_return failure;
    const QString sender = isMissing(object["sender"]) ? QStringLiteral("Remote Device")
                                                       : jsonTextForm(object["sender"]);
    const QString content = text.toString();
    if (content.isEmpty()) co_return http::Response::text(200, QStringLiteral("Clipboard updated"));
    // QString holds UTF-16, two bytes per unit, so 1000 letters use up 2000 bytes of the quota.
    if (endpoint.quota && !endpoint.quota->take(request.remoteAddress, content.size() * 2))
        co_return tooManyRequests();

    // Remembered before the write so that the clipboard watch, which may run while we wait,
    // already takes the new content for one it has seen.
    endpoint.memory->remember(content);
    try {
        co_await endpoint.clipboard->writeText(content);
    } catch (const std::exception&) {
        co_return failure;
    }

    // If the home screen closed during the write, the text is still on the clipboard, so only the
    // history entry and the notice are skipped.
    if (endpoint.history) endpoint.history->prepend(history_entry::clipboardFrom(sender, content));
    if (endpoint.memory) {
        endpoint.notifier->hideCurrent();
        Notification notification;
        notification.text = QStringLiteral("📋 Copied from %1: \"%2\" (Ready to paste!)")
                                .arg(sender, clipboardPreview(content));
        notification.background = kCopiedGreen;
        notification.duration = std::chrono::seconds(2);
        endpoint.notifier->show(notification);
    }
    co_return http::Response::text(200, QStringLiteral("Clipboard updated"));
}

}  // namespace beamlet
