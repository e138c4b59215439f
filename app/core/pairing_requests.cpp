/*
 * Keeps the pairing requests that await a decision and presents them as a list model. ask() turns
 * away those already settled or over the limit and appends the rest in arrival order; allow()
 * passes a request to the device registry, while deny() remembers its host for a time. Requests
 * also leave when they lapse, through a timer set for the oldest, or when the registry comes to
 * know their address. ask(), allow() and deny() clear lapsed entries first, so they do not depend
 * on the timer being punctual.
 */
#include "core/pairing_requests.h"

#include "core/device_registry.h"
#include "core/log_line.h"

#include <algorithm>

namespace beamlet {

namespace {

// The address without a port.
QString hostOf(const QString& address) {
    return address.section(QLatin1Char(':'), 0, 0);
}

}  // namespace

PairingRequests::PairingRequests(DeviceRegistry* devices, PairingLimits limits, Clock clock,
                                 QObject* parent)
    : QAbstractListModel(parent),
      m_devices(devices),
      m_limits(limits),
      m_clock(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {
    m_lapseTimer.setSingleShot(true);
    connect(&m_lapseTimer, &QTimer::timeout, this, &PairingRequests::dropLapsed);
    // Without a registry ask() ignores every request, so there is nothing to watch for.
    if (devices) connect(devices, &DeviceRegistry::changed, this, &PairingRequests::dropListed);
}

PairingRequests::Outcome PairingRequests::ask(const DeviceRecord& record, Origin origin) {
    dropLapsed();
    if (record.ip.isEmpty() || !m_devices) return Outcome::Ignored;
    if (m_devices->isKnown(record.ip)) return Outcome::Listed;
    for (const Request& request : m_waiting)
        if (request.record.isFor(record.ip)) return Outcome::AlreadyWaiting;
    if (m_deniedUntil.contains(hostOf(record.ip))) return Outcome::Denied;
    if (count() >= m_limits.maxWaiting) {
        // Without the sender's name or address: a flood should not write lines of its choice.
        logLine(QStringLiteral("A pairing request was dropped: %1 are waiting.").arg(count()));
        return Outcome::Dropped;
    }

    const int row = count();
    beginInsertRows({}, row, row);
    m_waiting.append({record, origin, m_clock()});
    endInsertRows();
    scheduleLapse();
    Q_EMIT countChanged();
    Q_EMIT requested(record.name, record.ip);
    return Outcome::Waiting;
}

QList<DeviceRecord> PairingRequests::waiting() const {
    QList<DeviceRecord> records;
    records.reserve(m_waiting.size());
    for (const Request& request : m_waiting) records.append(request.record);
    return records;
}

// Does not clear lapsed requests first, so one whose timer has yet to fire can still be found.
std::optional<DeviceRecord> PairingRequests::find(const QString& address) const {
    const int row = rowFor(address);
    if (row < 0) return std::nullopt;
    return m_waiting.at(row).record;
}

QString PairingRequests::question(const DeviceRecord& record) {
    // Both values go into one arg() call, which fills the places in a single pass: a device named
    // "%2" is shown as such and not replaced by the address.
    return QStringLiteral(
               "%1 (%2) wants to connect. It will receive what you share and can control this "
               "computer.")
        .arg(record.name, record.ip);
}

void PairingRequests::allow(const QString& address) {
    dropLapsed();
    const int row = rowFor(address);
    if (row < 0) return;
    // Copied, because the row is removed before the record is handed over.
    const Request request = m_waiting.at(row);
    removeRow(row);
    // Added exactly as the request itself would have; a device listed meanwhile stays as it is.
    if (m_devices && m_devices->addIfUnknown(request.record) && request.origin == Origin::Pairing)
        Q_EMIT pairingAllowed(request.record.ip);
}

void PairingRequests::deny(const QString& address) {
    dropLapsed();
    const int row = rowFor(address);
    if (row < 0) return;
    // The host is read from the row, so this must come before the removal. A new denial replaces
    // the old deadline.
    m_deniedUntil.insert(hostOf(m_waiting.at(row).record.ip), m_clock() + m_limits.denyMemory);
    removeRow(row);
}

void PairingRequests::dropLapsed() {
    const auto now = m_clock();
    // Backwards, so that a removal does not shift the rows still to be checked.
    for (int row = count() - 1; row >= 0; --row)
        if (now - m_waiting.at(row).since >= m_limits.lapse) removeRow(row);
    m_deniedUntil.removeIf([&](const auto& denial) { return denial.value() <= now; });
    scheduleLapse();
}

// An exact match on any row wins over an isFor() match on an earlier one; -1 means neither was
// found.
int PairingRequests::rowFor(const QString& address) const {
    for (int row = 0; row < count(); ++row)
        if (m_waiting.at(row).record.ip == address) return row;
    for (int row = 0; row < count(); ++row)
        if (m_waiting.at(row).record.isFor(address)) return row;
    return -1;
}

// Leaves the lapse timer as it is. If the oldest request goes, the timer fires early for the next
// one, dropLapsed() finds it not yet due and sets the timer again.
void PairingRequests::removeRow(int row) {
    beginRemoveRows({}, row, row);
    m_waiting.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void PairingRequests::dropListed() {
    for (int row = count() - 1; row >= 0; --row)
        if (m_devices && m_devices->isKnown(m_waiting.at(row).record.ip)) removeRow(row);
}

void PairingRequests::scheduleLapse() {
    if (m_waiting.isEmpty()) {
        m_lapseTimer.stop();
        return;
    }
    // The oldest request lapses first.
    const auto left = m_waiting.first().since + m_limits.lapse - m_clock();
    // Rounded up, since with 0.4 ms left a timer of 0 ms could fire before the request is due. An
    // overdue request gives a negative rest, which is raised to 0.
    m_lapseTimer.start(
        std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(0)));
}

int PairingRequests::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, being an item, has no rows beneath it.
    return parent.isValid() ? 0 : count();
}

QVariant PairingRequests::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeviceRecord& record = m_waiting.at(index.row()).record;
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return record.name;
        case AddressRole:
            return record.ip;
        case QuestionRole:
            return question(record);
        default:
            return {};
    }
}

QHash<int, QByteArray> PairingRequests::roleNames() const {
    return {{NameRole, "name"}, {AddressRole, "address"}, {QuestionRole, "question"}};
}

}  // namespace beamlet
