/*
 * Keeps the list of peers and tells attached views about its changes. Each mutator first returns
 * silently when there is nothing to change, then edits the list with the matching model
 * notification, and emits changed last, when the list is already consistent. Address lookups rest
 * on DeviceRecord::isFor, so a bare address also finds a peer listed with its port.
 */
#include "core/device_registry.h"

#include "core/device_kind.h"

#include <algorithm>

namespace beamlet {

QVariantList DeviceRegistry::toVariantList() const {
    QVariantList list;
    list.reserve(m_devices.size());
    for (const DeviceRecord& device : m_devices) list.append(device.toVariantMap());
    return list;
}

QStringList DeviceRegistry::addresses() const {
    QStringList addresses;
    addresses.reserve(m_devices.size());
    for (const DeviceRecord& device : m_devices) addresses.append(device.ip);
    return addresses;
}

bool DeviceRegistry::isKnown(const QString& address) const {
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [&](const DeviceRecord& device) { return device.isFor(address); });
}

bool DeviceRegistry::addIfUnknown(const DeviceRecord& record) {
    // The test works one way: with "host:9000" listed, "host" is refused, but with "host" listed,
    // "host:9000" is still added.
    if (isKnown(record.ip)) return false;
    const int row = int(m_devices.size());
    // Views must be told the row before the append; it equals the old size, as records go last.
    beginInsertRows({}, row, row);
    m_devices.append(record);
    endInsertRows();
    Q_EMIT changed();
    return true;
}

void DeviceRegistry::rename(int index, const QString& name) {
    if (index < 0 || index >= m_devices.size() || m_devices[index].name == name) return;
    m_devices[index].name = name;
    const QModelIndex changedRow = this->index(index);
    // isPc depends partly on the name, so a rename can change it too.
    Q_EMIT dataChanged(changedRow, changedRow, {NameRole, IsPcRole});
    Q_EMIT changed();
}

int DeviceRegistry::indexOf(const QString& address) const {
    // The whole list is searched for an exact match first; "host" finds "host:9000" only when no
    // record is listed as "host" itself.
    for (qsizetype row = 0; row < m_devices.size(); ++row)
        if (m_devices[row].ip == address) return int(row);
    for (qsizetype row = 0; row < m_devices.size(); ++row)
        if (m_devices[row].isFor(address)) return int(row);
    return -1;
}

void DeviceRegistry::removeAt(int index) {
    if (index < 0 || index >= m_devices.size()) return;
    beginRemoveRows({}, index, index);
    m_devices.removeAt(index);
    endRemoveRows();
    Q_EMIT changed();
}

void DeviceRegistry::clear() {
    if (m_devices.isEmpty()) return;
    beginResetModel();
    m_devices.clear();
    endResetModel();
    Q_EMIT changed();
}

int DeviceRegistry::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant DeviceRegistry::data(const QModelIndex& index, int role) const {
    // Rejects invalid and out-of-range indexes before at(), which requires an existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeviceRecord& device = m_devices.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return device.name;
        case IpRole:
            return device.ip;
        case OsRole:
            return device.os;
        case IsPcRole:
            return isPcDevice(device);
        default:
            return {};
    }
}

QHash<int, QByteArray> DeviceRegistry::roleNames() const {
    return {{NameRole, "name"}, {IpRole, "ip"}, {OsRole, "os"}, {IsPcRole, "isPc"}};
}

}  // namespace beamlet
