/*
 * Converts between the texts that name a peer and the host and port to connect to.
 * parseIpAndPort() takes a text apart, recordAddress() folds host and port into the short form,
 * and buildDeviceUrl() makes a request URL from that form. The default port is dropped when
 * writing and filled in when parsing, so "host" and "host:8080" parse to the same target.
 */
#include "client/connection_link.h"

#include <QRegularExpression>
#include <QUrl>

namespace beamlet {

namespace {

constexpr int kDefaultPort = 8080;

}  // namespace

QString connectionLink(const QString& ip, int port) {
    QString link = QStringLiteral("BEAMLET://") + ip;
    if (port != kDefaultPort) link += QLatin1Char(':') + QString::number(port);
    return link;
}

ParsedTarget parseIpAndPort(const QString& input) {
    QString text = input.trimmed();
    for (const QLatin1String scheme : {QLatin1String("BEAMLET://"), QLatin1String("TESSARO://")}) {
        if (text.startsWith(scheme)) {
            text.remove(text.indexOf(scheme), scheme.size());
            text = text.trimmed();
            break;
        }
    }

    int port = kDefaultPort;
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid()) {
            // A port that is merely the scheme's own default does not count as named: http with
            // ":80" gives 8080, with ":9000" gives 9000.
            const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
            const int named = url.port(-1);
            if (named != -1 && named != defaultPort) port = named;
            text = url.host();
        }
    } else if (const qsizetype at = text.lastIndexOf(QLatin1String("://")); at >= 0) {
        text = text.mid(at + 3).trimmed();
    }

    // The path goes before the port is read: "host:9000/x" would otherwise yield "9000/x", which
    // is no number.
    if (const qsizetype slash = text.indexOf(QLatin1Char('/')); slash >= 0)
        text = text.left(slash).trimmed();

    if (text.contains(QLatin1Char(':'))) {
        const QStringList pieces = text.split(QLatin1Char(':'));
        text = pieces.first().trimmed();
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString portText = pieces.at(1).trimmed();
        bool ok = false;
        const int named = portText.toInt(&ok);
        // Text that is not a number, or does not fit an int, leaves 8080 in place.
        if (decimal.match(portText).hasMatch() && ok) port = named;
    }
    return ParsedTarget{text, port};
}

QString buildDeviceUrl(const QString& address, const QString& path, int ownPort) {
    QString host = address.trimmed();
    host.remove(QLatin1String("http://"));
    host.remove(QLatin1String("https://"));
    if (host.endsWith(QLatin1Char('/'))) host.chop(1);
    const QString route = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    if (host.contains(QLatin1Char(':'))) return QStringLiteral("http://") + host + route;
    return QStringLiteral("http://%1:%2%3").arg(host).arg(ownPort).arg(route);
}

QString recordAddress(const QString& host, int port) {
    return port == kDefaultPort ? host : host + QLatin1Char(':') + QString::number(port);
}

}  // namespace beamlet
