/*
 * Polls the clipboard on a timer and posts a new text to the registered devices, one after
 * another. start() reads the clipboard once and arms the timer; each tick runs checkNow(), which
 * filters the text through the clipboard memory and hands what is new to autoBroadcast(). The
 * broadcasting flag spans a whole broadcast, so ticks that begin during it return early. The
 * object may be destroyed while a coroutine is suspended, so each one first takes a QPointer to it
 * and tests that before using members again.
 */
#include "client/clipboard_watch.h"

#include "client/client_common.h"
#include "client/connection_link.h"
#include "client/peer_http_client.h"
#include "core/clipboard.h"
#include "core/clipboard_memory.h"
#include "core/device_registry.h"
#include "core/local_device.h"
#include "history/history_entry.h"
#include "history/history_list.h"

#include <QPointer>
#include <QTimer>

namespace beamlet::client {

using namespace std::chrono_literals;
using namespace detail;

ClipboardWatch::ClipboardWatch(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {}

void ClipboardWatch::start() {
    readInitialText();
    // A later start() reuses the timer, so stopping and starting again does not stack up
    // connections.
    if (!m_timer) {
        // Runs whether sync is on or off; each check finds out whether to act.
        m_timer = new QTimer(this);
        m_timer->setInterval(m_parts.interval);
        connect(m_timer, &QTimer::timeout, this, [this] { checkNow(); });
    }
    m_timer->start();
}

void ClipboardWatch::stop() {
    if (m_timer) m_timer->stop();
}

void ClipboardWatch::switchAutoSync(bool on) {
    if (m_autoSync != on) {
        m_autoSync = on;
        Q_EMIT autoSyncChanged();
    }
    // Also runs when sync was already on, so a repeated switch still forces a check.
    if (on) checkNow();
}

void ClipboardWatch::setBroadcasting(bool value) {
    if (m_broadcasting == value) return;
    m_broadcasting = value;
    Q_EMIT broadcastingChanged();
}

QCoro::Task<> ClipboardWatch::readInitialText() {
    const QPointer<ClipboardWatch> self(this);
    try {
        // The local copy keeps the clipboard alive through the read even if the watch goes away
        // meanwhile.
        const std::shared_ptr<Clipboard> clipboard = m_parts.clipboard;
        const std::optional<QString> text = co_await clipboard->readText();
        if (!self || !text || text->isEmpty()) co_return;
        m_parts.memory->remember(*text);
    } catch (...) {
        // An unreadable clipboard leaves nothing remembered.
    }
}

QCoro::Task<> ClipboardWatch::checkNow() {
    const QPointer<ClipboardWatch> self(this);
    try {
        // Tested before the read and before anything is remembered: a text copied while no device
        // is connected still counts as new once one joins.
        if (!m_autoSync || m_parts.devices->devices().isEmpty() || m_broadcasting) co_return;
        const std::shared_ptr<Clipboard> clipboard = m_parts.clipboard;
        const std::optional<QString> text = co_await clipboard->readText();
        // Whitespace alone is not sent, but a text that passes is compared and sent untrimmed.
        if (!self || !text || text->trimmed().isEmpty()) co_return;
        ClipboardMemory& memory = *m_parts.memory;
        if (memory.lastText() == *text) co_return;
        if (memory.recent().contains(*text)) co_return;
        // Remembered before sending, so a later tick does not send it again, even to a peer that
        // missed it.
        memory.remember(*text);
        co_await autoBroadcast(*text);
    } catch (...) {
        // The watch reports nothing; the next tick tries again.
    }
}

QCoro::Task<> ClipboardWatch::autoBroadcast(QString text) {
    const QPointer<ClipboardWatch> self(this);
    if (m_parts.devices->devices().isEmpty()) co_return;
    setBroadcasting(true);
    try {
        const std::shared_ptr<Notifier> notifier = m_parts.notifier;
        const int ownPort = m_parts.self->port();
        // The devices as they are now; later changes do not alter this broadcast.
        const QStringList addresses = m_parts.devices->addresses();
        const QByteArray body = orderedJsonObject({
            {QStringLiteral("text"), text},
            {QStringLiteral("sender"), m_parts.self->name()},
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
        if (self) {
            m_parts.history->prepend(history_entry::syncedClipboard(text));
            Notification synced =
                notice(QStringLiteral("Auto-synced: \"%1\"").arg(clipboardPreview(text)), 2s,
                       kSyncGreyBlue);
            synced.icon = NotificationIcon::Sync;
            notifier->hideCurrent();
            notifier->show(synced);
        }
    } catch (...) {
    }
    // Outside the try, so a failure above clears the flag too; left set, it would block later
    // checks.
    if (self) setBroadcasting(false);
}

}  // namespace beamlet::client
