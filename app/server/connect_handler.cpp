#include "server/connect_handler.h"

#include "core/device_identity.h"
#include "core/local_device.h"
#include "core/log_line.h"
#include "core/pairing_requests.h"
#include "server/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet {

namespace {

http::Response pairingReply(const QString& myName) {
    // QJsonObject writes its keys sorted, which is the order peers expect: "name", then "os".
    const QJsonObject reply{{QStringLiteral("name"), myName}, {QStringLiteral("os"), osTag()}};
    return http::Response::text(
        200, QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)),
        "application/json");
}

}  // namespace

QCoro::Task<http::Response> handleConnect(ConnectEndpoint endpoint, http::Request& request) {
    try {
        const QString body = co_await request.readText();

        DeviceRecord device{QStringLiteral("Remote Device"), QString(), QStringLiteral("unknown")};
        if (!body.isEmpty()) {
            // Anything but a JSON object leaves the defaults: old peers send nothing at all.
            const QJsonDocument json = QJsonDocument::fromJson(body.toUtf8());
            if (json.isObject()) {
                const QJsonObject object = json.object();
                if (!isMissing(object["name"])) device.name = jsonTextForm(object["name"]);
                if (!isMissing(object["ip"])) device.ip = jsonTextForm(object["ip"]).trimmed();
                if (!isMissing(object["os"])) device.os = jsonTextForm(object["os"]);
            }
        }
        if (device.ip.isEmpty() || device.ip == QLatin1String("null"))
            device.ip = request.remoteAddress;

        if (!endpoint.requests || !endpoint.self) throw std::runtime_error("home screen closed");
        // The known-device test and the request happen together inside ask.
        if (!device.ip.isEmpty()) endpoint.requests->ask(device, PairingRequests::Origin::Pairing);

        co_return pairingReply(endpoint.self->name());
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Error handling /connect: ") + QString::fromUtf8(error.what()));
    }
    co_return http::Response::text(500, QStringLiteral("Internal Server Error"));
}

}  // namespace beamlet
