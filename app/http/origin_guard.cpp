#include "http/origin_guard.h"

#include <QHostAddress>

namespace beamlet::http {

namespace {

// The host of a "Host" value in lower case, without the port, brackets or a final dot.
QString hostOf(const QByteArray& value) {
    QString host = QString::fromLatin1(value.trimmed()).toLower();
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        return close < 0 ? host : host.mid(1, close - 1);
    }
    // One colon separates the port; more would be an IPv6 address without brackets.
    if (host.count(QLatin1Char(':')) == 1) host = host.section(QLatin1Char(':'), 0, 0);
    if (host.endsWith(QLatin1Char('.'))) host.chop(1);
    return host;
}

QString withoutLocalSuffix(QString name) {
    if (name.endsWith(QLatin1String(".local"))) name.chop(6);
    return name;
}

bool isOwnHost(const QString& host, const QString& machineHostName) {
    if (!QHostAddress(host).isNull() || host == QLatin1String("localhost")) return true;
    QString machine = machineHostName.trimmed().toLower();
    if (machine.endsWith(QLatin1Char('.'))) machine.chop(1);
    return !machine.isEmpty() && withoutLocalSuffix(host) == withoutLocalSuffix(machine);
}

QCoro::Task<Response> answer(Response response) {
    co_return response;
}

}  // namespace

std::optional<Response> foreignOriginRefusal(const Request& request,
                                             const QString& machineHostName) {
    const std::optional<QByteArray> host = request.headers.value("host");
    // Browsers always name the host; a request without one comes from no web page.
    if (host && !isOwnHost(hostOf(*host), machineHostName))
        return Response::text(421, QStringLiteral("Misdirected Request"));

    if (const std::optional<QByteArray> origin = request.headers.value("origin")) {
        const QByteArray own = "http://" + host.value_or(QByteArray()).trimmed();
        if (!host || origin->trimmed().compare(own, Qt::CaseInsensitive) != 0)
            return Response::text(403, QStringLiteral("Forbidden"));
    }
    return std::nullopt;
}

Handler refuseForeignOrigins(Handler inner, QString machineHostName) {
    return
        [inner = std::move(inner), machineHostName = std::move(machineHostName)](Request& request) {
            if (std::optional<Response> refusal = foreignOriginRefusal(request, machineHostName))
                return answer(std::move(*refusal));
            return inner(request);
        };
}

}  // namespace beamlet::http
