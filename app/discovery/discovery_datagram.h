#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace beamlet {

// One announcement on the discovery port: a small JSON object. The sender's address is never a
// field: receivers take the datagram's source address, which cannot point at a third host.
struct DiscoveryDatagram {
    enum class Type { Hello, Answer, Bye };

    Type type = Type::Hello;
    QString id;  // random per run of the program
    qint64 seq = 0;
    QString name;
    QString os;
    QString kind;  // "desktop" or "headless"
    int port = 8080;
};

// The largest datagram sent or accepted.
inline constexpr qsizetype kMaxDiscoveryDatagram = 512;

// The JSON text; a name too long to fit is shortened (whole characters) until it does.
QByteArray encodeDiscoveryDatagram(const DiscoveryDatagram& datagram);

// Nothing for anything that is not exactly this protocol: over the size limit, not JSON, version
// other than 1, unknown type, missing or malformed id, port outside 1..65535.
std::optional<DiscoveryDatagram> parseDiscoveryDatagram(const QByteArray& bytes);

}  // namespace beamlet
