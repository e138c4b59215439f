/*
 * Gathers the services a real run works with, combining the system implementations with settings
 * read from environment variables. A port or stall limit that does not parse or lies outside its
 * range gives way to a fallback, so one bad variable does not keep the program from starting. The
 * UDP port has to be read before the discovery settings, because the discovery port is checked
 * against it. The resulting bundle is returned by value and holds the services through shared
 * pointers.
 */
#include "session/app_services.h"

#include "core/log_line.h"
#include "remote/remote_control.h"

#include <QSysInfo>

#include <chrono>
#include <optional>

namespace beamlet {

namespace {

// Zero passes as a port, since it stands for "any free port"; surrounding blanks are trimmed off
// before parsing.
quint16 portFromEnvironment(const char* name, quint16 fallback) {
    const QByteArray text = qgetenv(name);
    if (text.isEmpty()) return fallback;
    bool ok = false;
    // Parsed wider than a port so the range check sees the real number: 70000 is refused here,
    // while a direct cast to 16 bits would turn it into 4464.
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value > 65535) {
        logLine(QStringLiteral("Ignoring %1=%2: not a port number")
                    .arg(QLatin1String(name), QString::fromLocal8Bit(text)));
        return fallback;
    }
    return static_cast<quint16>(value);
}

// A duration in milliseconds of at least `minimum`, or `fallback` when unset or not one.
std::chrono::milliseconds durationFromEnvironment(const char* name,
                                                  std::chrono::milliseconds fallback,
                                                  std::chrono::milliseconds minimum) {
    const QByteArray text = qgetenv(name);
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // With a minimum of 100, "100" is taken while "99", "-5" and "2s" all end in the fallback.
    if (!ok || value < minimum.count()) {
        logLine(QStringLiteral("Ignoring %1=%2: expected at least %3 milliseconds")
                    .arg(QLatin1String(name), QString::fromLocal8Bit(text))
                    .arg(minimum.count()));
        return fallback;
    }
    return std::chrono::milliseconds(value);
}

struct ProbeTarget {
    QString host;
    quint16 port;
};

// "host:port", the host optionally in brackets ("[::1]:53").
std::optional<ProbeTarget> parseProbeTarget(const QString& text) {
    // The last colon separates the port, as an IPv6 host has colons of its own: "[::1]:53" splits
    // at index 5 into "[::1]" and "53", and the brackets then come off to leave "::1".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and a text that begins with its only colon (0), which has
    // no host.
    if (colon <= 0) return std::nullopt;
    QString host = text.left(colon).trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).trimmed().toUInt(&ok);
    // The host is checked again because "[]:53" gets past the colon test and is empty only without
    // its brackets. Port 0 is refused here, unlike for the listening ports: a probe needs a real
    // destination.
    if (host.isEmpty() || !ok || port == 0 || port > 65535) return std::nullopt;
    return ProbeTarget{host, static_cast<quint16>(port)};
}

// No value means the session runs without discovery at all. Only the lower-case word "off" does
// that; other values leave it on.
std::optional<DiscoverySettings> discoveryFromEnvironment(quint16 udpPort) {
    if (qEnvironmentVariable("BEAMLET_DISCOVERY").trimmed() == QLatin1String("off"))
        return std::nullopt;
    DiscoverySettings settings;
    const quint16 port = portFromEnvironment("BEAMLET_DISCOVERY_PORT", 8082);
    // Peers of an older kind listen on the remote-control port and would take these datagrams
    // for commands.
    if (port == 8081 || port == udpPort)
        logLine(QStringLiteral("Ignoring BEAMLET_DISCOVERY_PORT=%1: that is the remote-control "
                               "port; using 8082")
                    .arg(port));
    else
        settings.port = port;
    const QByteArray expiry = qgetenv("BEAMLET_DISCOVERY_EXPIRY_MS");
    bool ok = false;
    const int expiryMs = expiry.trimmed().toInt(&ok);
    // An unset variable parses as not ok, so the expiry that DiscoverySettings starts with stays
    // in place.
    if (ok && expiryMs >= 100) settings.expiry = std::chrono::milliseconds(expiryMs);
    return settings;
}

}  // namespace

AppServices AppServices::system(std::shared_ptr<Notifier> notifier) {
    ProbeTarget probe{QStringLiteral("1.1.1.1"), 53};
    const QString probeText = qEnvironmentVariable("BEAMLET_ROUTE_PROBE");
    if (!probeText.isEmpty()) {
        if (const auto parsed = parseProbeTarget(probeText))
            probe = *parsed;
        else {
            // A mistyped setting switches the probe off rather than falling back to the
            // public resolver.
            logLine(QStringLiteral("Ignoring BEAMLET_ROUTE_PROBE=%1: expected host:port; "
                                   "route probe disabled")
                        .arg(probeText));
            probe = ProbeTarget{QString(), 0};
        }
    }

    AppServices services;
    services.notifier = std::move(notifier);
    services.folders = std::make_shared<SystemFolderLocator>();
    services.clipboard = std::make_shared<SystemClipboard>();
    services.opener = makeSystemOpener();
    services.printer = makeSystemPrintService();
    services.network = std::make_shared<SystemNetworkEnvironment>(probe.host, probe.port);
    // A factory rather than a ready object, because the filter depends on the device list of the
    // home screen that asks for it.
    services.makeRemote = [](SenderFilter isKnownSender) -> std::shared_ptr<RemoteControlHooks> {
        return std::make_shared<RemoteControl>(std::move(isKnownSender));
    };
    services.hostName = QSysInfo::machineHostName();
    services.httpPort = portFromEnvironment("BEAMLET_HTTP_PORT", 8080);
    services.udpPort = portFromEnvironment("BEAMLET_UDP_PORT", 8081);
    services.discovery = discoveryFromEnvironment(services.udpPort);
    using std::chrono::milliseconds;
    // The field's own initial value serves as the fallback, so the default limits are written down
    // once, in SessionTimings.
    services.timings.sendStall = durationFromEnvironment(
        "BEAMLET_SEND_STALL_MS", services.timings.sendStall, milliseconds(100));
    services.timings.receiveStall = durationFromEnvironment(
        "BEAMLET_RECEIVE_STALL_MS", services.timings.receiveStall, milliseconds(100));
    return services;
}

}  // namespace beamlet
