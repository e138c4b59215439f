/*
 * Keeps the list of devices heard on the local network and shows it to views as a flat Qt model.
 * Datagrams enter through accept, which adds, renews or removes a row; expire, clear and
 * setLocalSubnets take rows away. The local subnets have to be set first, because with none known
 * every datagram is ignored. Times are passed in by the caller: nextExpiry tells when expire next
 * has something to do.
 */
#include "discovery/nearby_devices.h"

namespace beamlet {

QString NearbyDevice::link() const {
    const QString host = address.toString();
    return port == 8080 ? host : host + QLatin1Char(':') + QString::number(port);
}

NearbyDevices::NearbyDevices(QString ownId, std::chrono::milliseconds expiry, QObject* parent)
    : QAbstractListModel(parent), m_ownId(std::move(ownId)), m_expiry(expiry) {}

void NearbyDevices::setLocalSubnets(const QList<Subnet>& subnets) {
    // Stored before the loop, since isLocal reads it. The loop runs backwards because removing a
    // row shifts those after it.
    m_subnets = subnets;
    // A device left behind on a network this computer is no longer on cannot be reached.
    for (qsizetype row = m_devices.size() - 1; row >= 0; --row)
        if (!isLocal(m_devices[row].address)) removeRow(row);
}

bool NearbyDevices::isLocal(const QHostAddress& address) const {
    if (address.protocol() != QAbstractSocket::IPv4Protocol) return false;
    for (const Subnet& subnet : m_subnets)
        if (address.isInSubnet(subnet)) return true;
    return false;
}

// Finds the entry by id, then handles the three cases in turn: a "bye", a device already listed, a
// newcomer. Hello and Answer are treated alike.
NearbyDevices::Outcome NearbyDevices::accept(const DiscoveryDatagram& datagram,
                                             const QHostAddress& source, Clock::time_point now) {
    if (datagram.id == m_ownId || !isLocal(source)) return Outcome::Ignored;
    const qsizetype row = indexOfId(datagram.id);

    // Handled before the sequence check, so a "bye" counts whatever its number.
    if (datagram.type == DiscoveryDatagram::Type::Bye) {
        // Only the address that announced the entry may take it back.
        if (row < 0 || m_devices[row].address != source) return Outcome::Ignored;
        removeRow(row);
        return Outcome::Removed;
    }

    if (row >= 0) {
        NearbyDevice& device = m_devices[row];
        // The same datagram again (multicast and broadcast both arrive), or an older one.
        if (datagram.seq <= device.seq) return Outcome::Ignored;
        // Compared before the fields below are overwritten.
        const bool shownChanged = device.name != datagram.name || device.os != datagram.os ||
                                  device.kind != datagram.kind || device.address != source ||
                                  device.port != datagram.port;
        // The number and time are renewed even when nothing visible changed; otherwise a device
        // that repeats the same announcement would expire.
        device.seq = datagram.seq;
        device.lastHeard = now;
        // Its address changed: it is reached where it speaks from now.
        device.address = source;
        device.port = datagram.port;
        device.name = datagram.name;
        device.os = datagram.os;
        device.kind = datagram.kind;
        if (shownChanged) {
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
            Q_EMIT changed();
        }
        return Outcome::Updated;
    }

    // A program started again at the same address and port replaces its former self.
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].address == source && m_devices[i].port == datagram.port) {
            // Done before the size check, so a restarted program finds a free place even in a full
            // list. The loop stops here, as the indexes have shifted.
            removeRow(i);
            break;
        }
    // Full: newcomers wait, so a flood cannot push out the devices already listed.
    if (m_devices.size() >= kMaxEntries) return Outcome::Ignored;

    // Positional: the values must follow the order of the members in NearbyDevice.
    NearbyDevice device{datagram.id, source,        datagram.port, datagram.name,
                        datagram.os, datagram.kind, datagram.seq,  now};
    const int newRow = int(m_devices.size());
    // Qt wants the rows announced before the list changes and closed after it. Appending keeps the
    // order in which devices were first heard.
    beginInsertRows({}, newRow, newRow);
    m_devices.append(device);
    endInsertRows();
    Q_EMIT changed();
    return Outcome::Added;
}

// A device whose silence equals the expiry exactly is dropped, so a call at the time given by
// nextExpiry does remove it. Each removal emits `changed` on its own.
int NearbyDevices::expire(Clock::time_point now) {
    int removed = 0;
    for (qsizetype row = m_devices.size() - 1; row >= 0; --row)
        if (now - m_devices[row].lastHeard >= m_expiry) {
            removeRow(row);
            ++removed;
        }
    return removed;
}

// Looks at every device, because the list is ordered by first hearing, not by last.
std::optional<NearbyDevices::Clock::time_point> NearbyDevices::nextExpiry() const {
    std::optional<Clock::time_point> next;
    for (const NearbyDevice& device : m_devices)
        if (!next || device.lastHeard + m_expiry < *next) next = device.lastHeard + m_expiry;
    return next;
}

void NearbyDevices::clear() {
    // An empty list causes no reset and no signal.
    if (m_devices.isEmpty()) return;
    beginResetModel();
    m_devices.clear();
    endResetModel();
    Q_EMIT changed();
}

// The pointer leads into m_devices; do not keep it across a call that changes the list.
const NearbyDevice* NearbyDevices::find(const QString& id) const {
    const qsizetype row = indexOfId(id);
    return row < 0 ? nullptr : &m_devices[row];
}

qsizetype NearbyDevices::indexOfId(const QString& id) const {
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].id == id) return i;
    return -1;
}

// The row must exist. `changed` comes last, when count() already gives the new number.
void NearbyDevices::removeRow(qsizetype row) {
    beginRemoveRows({}, int(row), int(row));
    m_devices.removeAt(row);
    endRemoveRows();
    Q_EMIT changed();
}

int NearbyDevices::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant NearbyDevices::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const NearbyDevice& device = m_devices[index.row()];
    switch (role) {
        case IdRole:
            return device.id;
        case Qt::DisplayRole:
        case NameRole:
            return device.name;
        case KindRole:
            return device.kind;
        case OsRole:
            return device.os;
        // The text to connect with, so it carries the port when that is not 8080.
        case AddressRole:
            return device.link();
        default:
            return {};
    }
}

QHash<int, QByteArray> NearbyDevices::roleNames() const {
    return {{IdRole, "deviceId"},
            {NameRole, "name"},
            {KindRole, "kind"},
            {OsRole, "os"},
            {AddressRole, "address"}};
}

}  // namespace beamlet
