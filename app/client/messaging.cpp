/*
 * Asks for a message and posts it as JSON to the targets in turn through one HTTP client. A failed
 * post is logged and the loop goes on, so an unreachable peer does not keep the message from the
 * others. The local device is held weakly and tested again after the prompt, because it may be
 * gone by then.
 */
#include "client/messaging.h"

#include "client/client_common.h"
#include "client/connection_link.h"
#include "client/peer_http_client.h"
#include "core/local_device.h"
#include "core/log_line.h"
#include "core/prompts.h"

namespace beamlet::client {

using namespace std::chrono_literals;
using namespace detail;

QCoro::Task<> sendText(MessageContext context, QStringList targets) {
    const QPointer<LocalDevice> self = context.self;
    if (!self || targets.isEmpty()) co_return;
    std::optional<QString> text;
    try {
        if (context.prompts) text = co_await context.prompts->askMessage();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Error sending text: ") + errorText(error));
        co_return;
    }
    // Sent exactly as typed: only an empty text is no message.
    if (!text || text->isEmpty() || !self) co_return;

    // Port and name are read before the first post, so the loop needs nothing more from the device
    // and finishes even if that goes away.
    const int ownPort = self->port();
    const QByteArray body = orderedJsonObject({
        {QStringLiteral("text"), *text},
        {QStringLiteral("sender"), self->name()},
    });
    const RawHeaders headers = jsonHeaders();
    PeerHttpClient client(ClientTimeouts::messages());
    for (const QString& target : targets) {
        try {
            // Arguments as named values: GCC 12 mishandles temporaries inside co_await.
            const QUrl url(buildDeviceUrl(target, QStringLiteral("/message"), ownPort));
            co_await client.post(url, headers, body);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Error sending text: ") + errorText(error));
        }
    }
    if (self) context.notifier->show(notice(QStringLiteral("Message sent!"), 4s));
}

}  // namespace beamlet::client
