#include "core/device_record.h"

namespace beamlet {

QVariantMap DeviceRecord::toVariantMap() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("ip"), ip}, {QStringLiteral("os"), os}};
}

QJsonObject DeviceRecord::toJson() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("ip"), ip}, {QStringLiteral("os"), os}};
}

}  // namespace beamlet
