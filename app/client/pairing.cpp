/*
 * Pairs with a peer by posting this device's name, address and OS tag to its /connect route and
 * recording the peer from the reply. handleScan() only obtains the text; notifyConnection() parses
 * it, looks up the local address if needed, has the server started, makes up to two attempts and
 * replaces the busy notice with the outcome. A failure notice carries an action that runs
 * notifyConnection() again. The local device is held weakly, and once it is gone no further
 * attempt is made.
 */
#include "client/pairing.h"

#include "client/client_common.h"
#include "client/connection_link.h"
#include "client/peer_http_client.h"
#include "core/device_identity.h"
#include "core/device_registry.h"
#include "core/local_address.h"
#include "core/local_device.h"
#include "core/log_line.h"
#include "core/prompts.h"

#include <QCoro/QCoroTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet::client {

using namespace std::chrono_literals;
using namespace detail;

namespace {

// "localhost" is compared by name because QHostAddress only parses literal addresses and does not
// resolve names.
bool isLoopbackHost(const QString& host) {
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The peer's "name" and "os" from its reply; the first member that is not text ends the
// reading, keeping what was found so far.
void readPeerIdentity(const QByteArray& body, QString& name, QString& os) {
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (!json.isObject()) return;
    const QJsonObject object = json.object();
    for (auto [key, field] : {std::pair{"name", &name}, std::pair{"os", &os}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A missing or null member keeps the caller's default. With a number as "name" and a text
        // as "os", the reading stops at "name" and both defaults stay.
        if (value.isUndefined() || value.isNull()) continue;
        if (!value.isString()) return;
        *field = value.toString();
    }
}

}  // namespace

QString announcedAddress(const QString& localIp, int ownPort, const QString& targetHost) {
    const QString host = isLoopbackHost(targetHost) ? QStringLiteral("127.0.0.1") : localIp;
    // Without this test an empty host and port 9000 would be announced as ":9000".
    if (host.isEmpty()) return {};
    return recordAddress(host, ownPort);
}

QString connectionFailureMessage(const std::exception& error, const QString& host, int port) {
    if (const auto* request = dynamic_cast<const PeerRequestError*>(&error)) {
        switch (request->kind()) {
            case PeerRequestError::Kind::TimedOut:
                return QStringLiteral(
                           "Connection timed out (%1). Ensure both devices are on the SAME Wi-Fi "
                           "or "
                           "Hotspot, and check Windows Firewall if connecting to PC.")
                    .arg(host);
            case PeerRequestError::Kind::CannotConnect:
                return QStringLiteral(
                           "Cannot reach %1:%2. Ensure Beamlet is open on the target device.")
                    .arg(host)
                    .arg(port);
            case PeerRequestError::Kind::Client:
                // Shares the general text below with exceptions that are not a PeerRequestError.
                break;
        }
    }
    // Both values go in through one arg() call, so a "%1" inside the host or error text is not
    // taken for a placeholder.
    return QStringLiteral("Connection failed (%1): %2").arg(host, errorText(error));
}

QCoro::Task<> notifyConnection(PairingContext context, QString text) {
    const QPointer<LocalDevice> self = context.self;
    if (!self) co_return;
    const std::shared_ptr<Notifier> notifier = context.notifier;
    const ParsedTarget target = parseIpAndPort(text);
    const QString host = target.ip;
    const int port = target.port;

    if (host.isEmpty()) {
        notifier->show(
            notice(QStringLiteral("⚠️ Invalid IP address or QR code."), 4s, kErrorRed));
        co_return;
    }
    notifier->hideCurrent();
    Notification connecting = notice(QStringLiteral("Connecting to %1...").arg(host), 15s);
    connecting.icon = NotificationIcon::Busy;
    notifier->show(connecting);

    try {
        if (self->localIp().isEmpty()) {
            const std::optional<QString> ip = co_await getBestLocalIp(*context.network);
            if (!self) co_return;
            if (ip) self->setLocalIp(*ip);
        }
        // Awaited before the request, since that tells the peer this device's address and port.
        if (context.ensureServer) {
            co_await context.ensureServer();
            if (!self) co_return;
        }

        const QUrl url(QStringLiteral("http://%1:%2/connect").arg(host).arg(port));
        const RawHeaders headers = jsonHeaders();
        PeerHttpClient client(ClientTimeouts::pairing());
        std::optional<PeerReply> reply;
        std::exception_ptr lastError;
        // An error leads to a second attempt after retryDelay. A 200 ends the loop; another
        // success status, such as 204, is asked again at once because lastError is null.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0 && lastError) {
                co_await QCoro::sleepFor(context.retryDelay);
                if (!self) co_return;
            }
            // Read anew for each attempt, so an address or port that changed during the wait is
            // announced as it is now. An unknown address is sent as null.
            const QString announced = announcedAddress(self->localIp(), self->port(), host);
            const QByteArray body = orderedJsonObject({
                {QStringLiteral("name"), self->name()},
                {QStringLiteral("ip"),
                 announced.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(announced)},
                {QStringLiteral("os"), osTag()},
            });
            try {
                reply = co_await client.post(url, headers, body);
                lastError = nullptr;
                if (reply->status == 200) break;
            } catch (...) {
                // Stored rather than handled here, because a coroutine cannot suspend inside a
                // catch block; the delay runs at the top of the next round.
                lastError = std::current_exception();
            }
            if (!self) co_return;
        }
        // An earlier reply outweighs a later error: after a 204 and then a timeout, pairing goes
        // on with the 204.
        if (!reply) {
            // Rethrown with its type intact, as connectionFailureMessage() chooses its text by the
            // error's kind.
            if (lastError) std::rethrow_exception(lastError);
            throw std::runtime_error("Connection failed");
        }

        // These stand when the reply is not a JSON object or lacks the member.
        QString name = QStringLiteral("Scanned Device");
        QString os = QStringLiteral("unknown");
        readPeerIdentity(reply->body, name, os);

        // An entry for exactly this address, or for the bare host, stays as it is.
        const QString address = recordAddress(host, port);
        // The registry may have gone during the post; the success notice is then still shown, but
        // nothing is recorded.
        if (context.devices) {
            bool listed = false;
            for (const DeviceRecord& device : context.devices->devices())
                listed = listed || device.ip == address || device.ip == host;
            if (!listed) context.devices->addIfUnknown(DeviceRecord{name, address, os});
        }

        notifier->hideCurrent();
        Notification connected =
            notice(QStringLiteral("✅ Connected to %1 (%2)!").arg(name, host), 4s, kSuccessGreen);
        connected.icon = NotificationIcon::Check;
        notifier->show(connected);
    } catch (const std::exception& error) {
        // Logged before the test below, so the failure leaves a trace even when the screen has
        // closed.
        logLine(QStringLiteral("Failed to notify connection: ") + errorText(error));
        if (!self) co_return;
        Notification failure =
            notice(QStringLiteral("⚠️ ") + connectionFailureMessage(error, host, port), 8s,
                   kWarningOrange);
        failure.actionLabel = QStringLiteral("RETRY");
        failure.persistent = true;
        // A retry keeps a port the user named: every copy listens on 8080, but one that was
        // told to listen elsewhere is only reached there.
        const QString retryTarget = recordAddress(host, port);
        // The notifier keeps the notice, so the action holds it weakly: a strong hold would be
        // a cycle that keeps both alive for good.
        PairingContext retryContext = context;
        retryContext.notifier.reset();
        failure.action = [retryContext, weakNotifier = std::weak_ptr<Notifier>(notifier),
                          retryTarget] {
            // Captures are const in this lambda, so the notifier is put into a copy. That also
            // leaves the stored context unchanged for another run.
            PairingContext retry = retryContext;
            retry.notifier = weakNotifier.lock();
            // Not awaited: the coroutine owns its parameters by value and outlives this call.
            if (retry.notifier) notifyConnection(retry, retryTarget);
        };
        notifier->hideCurrent();
        notifier->show(failure);
    }
}

QCoro::Task<> handleScan(PairingContext context, std::shared_ptr<ClientPrompts> prompts) {
    if (!context.self || !prompts) co_return;
    std::optional<QString> text;
    try {
        text = co_await prompts->askConnectionText();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Failed to notify connection: ") + errorText(error));
        co_return;
    }
    // No text ends quietly, whereas an empty one goes on and is reported as an invalid address.
    if (!text || !context.self) co_return;
    co_await notifyConnection(context, *text);
}

}  // namespace beamlet::client
