#include "client/client_common.h"
#include "client/connection_link.h"
#include "client/peer_client.h"
#include "client/peer_http_client.h"
#include "core/home_screen.h"
#include "core/log_line.h"
#include "core/prompts.h"
#include "history/history_entry.h"
#include "server/clipboard_handler.h"
#include "session/home_screen_state.h"

namespace beamlet::client {

using namespace std::chrono_literals;
using namespace detail;

QCoro::Task<> sendText(QPointer<HomeScreenState> state, QStringList targets) {
    if (!state || targets.isEmpty()) co_return;
    const AppServices services = state->services();
    const std::shared_ptr<ClientPrompts> prompts = state->prompts();
    std::optional<QString> text;
    try {
        if (prompts) text = co_await prompts->askMessage();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Error sending text: ") + errorText(error));
        co_return;
    }
    // Sent exactly as typed: only an empty text is no message.
    if (!text || text->isEmpty() || !state) co_return;

    const int ownPort = state->port();
    const QByteArray body = orderedJsonObject({
        {QStringLiteral("text"), *text},
        {QStringLiteral("sender"), state->myDeviceName()},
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
    if (state) services.notifier->show(notice(QStringLiteral("Message sent!"), 4s));
}

QCoro::Task<> initClipboardState(QPointer<HomeScreenState> state) {
    if (!state) co_return;
    try {
        const std::shared_ptr<Clipboard> clipboard = state->services().clipboard;
        const std::optional<QString> text = co_await clipboard->readText();
        if (!state || !text || text->isEmpty()) co_return;
        state->setLastClipboardText(*text);
        state->addToRecentClipboards(*text);
    } catch (...) {
        // An unreadable clipboard leaves nothing remembered.
    }
}

QCoro::Task<> checkClipboardNow(QPointer<HomeScreenState> state) {
    try {
        if (!state || !state->autoSyncClipboard() || state->devices().devices().isEmpty() ||
            state->isBroadcastingClipboard())
            co_return;
        const std::shared_ptr<Clipboard> clipboard = state->services().clipboard;
        const std::optional<QString> text = co_await clipboard->readText();
        if (!state || !text || text->trimmed().isEmpty()) co_return;
        if (state->lastClipboardText() == *text) co_return;
        if (state->recentClipboards().contains(*text)) co_return;
        state->setLastClipboardText(*text);
        state->addToRecentClipboards(*text);
        co_await autoBroadcastClipboard(state, *text);
    } catch (...) {
        // The watch reports nothing; the next tick tries again.
    }
}

QCoro::Task<> autoBroadcastClipboard(QPointer<HomeScreenState> state, QString text) {
    if (!state || state->devices().devices().isEmpty()) co_return;
    state->setBroadcastingClipboard(true);
    try {
        const AppServices services = state->services();
        const int ownPort = state->port();
        // The devices as they are now; later changes do not alter this broadcast.
        QStringList addresses;
        for (const DeviceRecord& device : state->devices().devices()) addresses.append(device.ip);
        const QByteArray body = orderedJsonObject({
            {QStringLiteral("text"), text},
            {QStringLiteral("sender"), state->myDeviceName()},
            {QStringLiteral("auto"), true},
        });

        const RawHeaders headers = jsonHeaders();
        PeerHttpClient client(ClientTimeouts::messages());
        for (const QString& address : addresses) {
            try {
                const QUrl url(buildDeviceUrl(address, QStringLiteral("/clipboard"), ownPort));
                co_await client.post(url, headers, body);
            } catch (...) {
                // An unreachable peer misses this text; the others still get it.
            }
        }
        HomeScreen::sharedFiles().prepend(history_entry::syncedClipboard(text));
        if (state) {
            Notification synced =
                notice(QStringLiteral("Auto-synced: \"%1\"").arg(clipboardPreview(text)), 2s,
                       kSyncGreyBlue);
            synced.syncIcon = true;
            services.notifier->hideCurrent();
            services.notifier->show(synced);
        }
    } catch (...) {
    }
    if (state) state->setBroadcastingClipboard(false);
}

}  // namespace beamlet::client
