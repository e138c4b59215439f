#include "server/clipboard_handler.h"

#include "core/home_screen.h"
#include "history/history_entry.h"
#include "server/json_text.h"
#include "session/home_screen_state.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet {

namespace {

constexpr int kPreviewLength = 30;
constexpr QRgb kCopiedGreen = 0xFF2E7D32;

}  // namespace

QString clipboardPreview(const QString& text) {
    return text.size() <= kPreviewLength ? text : text.left(kPreviewLength) + QStringLiteral("...");
}

QCoro::Task<http::Response> handleClipboard(QPointer<HomeScreenState> state,
                                            http::Request& request) {
    const http::Response failure =
        http::Response::text(500, QStringLiteral("Internal Server Error"));
    QString body;
    try {
        body = co_await request.readText();
    } catch (const std::exception&) {
        co_return failure;
    }
    if (!state) co_return failure;
    if (!state->devices().isKnown(request.remoteAddress))
        co_return http::Response::text(403, QStringLiteral("Forbidden"));

    const QJsonDocument json = QJsonDocument::fromJson(body.toUtf8());
    if (!json.isObject()) co_return failure;
    const QJsonObject object = json.object();
    const QJsonValue text = object["text"];
    if (!isMissing(text) && !text.isString()) co_return failure;
    const QString sender = isMissing(object["sender"]) ? QStringLiteral("Remote Device")
                                                       : jsonTextForm(object["sender"]);
    const QString content = text.toString();
    if (content.isEmpty()) co_return http::Response::text(200, QStringLiteral("Clipboard updated"));

    // Remembered before the write so that the clipboard watch, which may run while we wait,
    // already takes the new content for one it has seen.
    state->setLastClipboardText(content);
    state->addToRecentClipboards(content);
    const AppServices services = state->services();
    try {
        co_await services.clipboard->writeText(content);
    } catch (const std::exception&) {
        co_return failure;
    }

    HomeScreen::sharedFiles().prepend(history_entry::clipboardFrom(sender, content));
    if (state) {
        services.notifier->hideCurrent();
        Notification notification;
        notification.text = QStringLiteral("📋 Copied from %1: \"%2\" (Ready to paste!)")
                                .arg(sender, clipboardPreview(content));
        notification.background = kCopiedGreen;
        notification.duration = std::chrono::seconds(2);
        services.notifier->show(notification);
    }
    co_return http::Response::text(200, QStringLiteral("Clipboard updated"));
}

}  // namespace beamlet
