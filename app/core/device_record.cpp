/*
 * Turns a peer record into variant and JSON maps with the same keys, and matches it against an
 * address.
 */
#include "core/device_record.h"

namespace beamlet {

QVariantMap DeviceRecord::toVariantMap() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("ip"), ip}, {QStringLiteral("os"), os}};
}

QJsonObject DeviceRecord::toJson() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("ip"), ip}, {QStringLiteral("os"), os}};
}

bool DeviceRecord::isFor(const QString& address) const {
    // "host:9000" answers to "host:9000" and "host", but not to "host:8080".
    return ip == address || ip.section(QLatin1Char(':'), 0, 0) == address;
}

}  // namespace beamlet
