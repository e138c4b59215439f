#pragma once

#include <QString>

namespace beamlet {

// The pairing link shown as text and QR code: "BEAMLET://{ip}", with ":{port}" only when the
// port is not the default 8080.
QString connectionLink(const QString& ip, int port);

// Where a pairing link, URL or typed address points. `ip` may be empty (nothing usable).
struct ParsedTarget {
    QString ip;
    int port = 8080;
    bool operator==(const ParsedTarget&) const = default;
};

// Reads "BEAMLET://host[:port]", the older "TESSARO://" scheme, http(s) URLs, anything after a
// "://", or a bare "host[:port]". The port is 8080 unless the text names another.
ParsedTarget parseIpAndPort(const QString& text);

// The URL of `path` on the peer kept as `address` ("host" or "host:port"); a bare host is
// reached on `ownPort`, the port every copy of the program listens on.
QString buildDeviceUrl(const QString& address, const QString& path, int ownPort);

// The "ip" of a device record for a peer reached at host:port.
QString recordAddress(const QString& host, int port);

}  // namespace beamlet
