/*
 * Keeps pairing requests in a flat list model and tells attached views about each change. Requests
 * enter at the end through add() and leave through allow() or deny(), which first note the answer
 * and then drop the row. The address is the key for answering.
 */
#include "pairing_requests_stand_in.h"

namespace beamlet::test {

void PairingRequestsStandIn::add(const QString& name, const QString& address) {
    beginInsertRows({}, count(), count());
    m_requests.append({name, address});
    endInsertRows();
    Q_EMIT countChanged();
}

// The answer is recorded even when no row has this address, so a repeated answer shows up twice in
// `answers`.
void PairingRequestsStandIn::allow(const QString& address) {
    answers.append(QStringLiteral("allow ") + address);
    remove(address);
}

void PairingRequestsStandIn::deny(const QString& address) {
    answers.append(QStringLiteral("deny ") + address);
    remove(address);
}

void PairingRequestsStandIn::remove(const QString& address) {
    for (int row = 0; row < count(); ++row) {
        // Only the first match goes: with two requests from one address, the second keeps its row.
        if (m_requests.at(row).second != address) continue;
        beginRemoveRows({}, row, row);
        m_requests.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        return;
    }
}

int PairingRequestsStandIn::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant PairingRequestsStandIn::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const auto& [name, address] = m_requests.at(index.row());
    switch (role) {
        case NameRole:
            return name;
        case AddressRole:
            return address;
        case QuestionRole:
            return QStringLiteral(
                       "%1 (%2) wants to connect. It will receive what you share and "
                       "can control this computer.")
                .arg(name, address);
        default:
            return {};
    }
}

QHash<int, QByteArray> PairingRequestsStandIn::roleNames() const {
    return {{NameRole, "name"}, {AddressRole, "address"}, {QuestionRole, "question"}};
}

}  // namespace beamlet::test
