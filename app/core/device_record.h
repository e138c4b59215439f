#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace beamlet {

// A peer: display name, where it is reached ("ip" or "ip:port" when the port is not 8080) and
// its operating-system tag.
struct DeviceRecord {
    QString name;
    QString ip;
    QString os;

    QVariantMap toVariantMap() const;
    QJsonObject toJson() const;
    // Whether this record stands for `address`: its "ip" equals it, or its "ip" before the first
    // colon does (a peer listed with its port is still known by its bare address).
    bool isFor(const QString& address) const;
    bool operator==(const DeviceRecord&) const = default;
};

}  // namespace beamlet
