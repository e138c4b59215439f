#include "core/device_registry.h"

namespace beamlet {

QVariantList DeviceRegistry::toVariantList() const {
    QVariantList list;
    list.reserve(m_devices.size());
    for (const DeviceRecord& device : m_devices) list.append(device.toVariantMap());
    return list;
}

bool DeviceRegistry::isKnown(const QString& address) const {
    for (const DeviceRecord& device : m_devices) {
        // A record may carry "ip:port"; the bare address still identifies it.
        if (device.ip == address || device.ip.section(QLatin1Char(':'), 0, 0) == address)
            return true;
    }
    return false;
}

bool DeviceRegistry::addIfUnknown(const DeviceRecord& record) {
    if (isKnown(record.ip)) return false;
    m_devices.append(record);
    Q_EMIT changed();
    return true;
}

void DeviceRegistry::rename(int index, const QString& name) {
    if (index < 0 || index >= m_devices.size() || m_devices[index].name == name) return;
    m_devices[index].name = name;
    Q_EMIT changed();
}

void DeviceRegistry::clear() {
    if (m_devices.isEmpty()) return;
    m_devices.clear();
    Q_EMIT changed();
}

}  // namespace beamlet
