#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace beamlet::test {

// The waiting pairing requests as the window sees them (roles name, address, question; count;
// allow and deny by address), kept in memory and recording every answer.
class PairingRequestsStandIn : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, AddressRole, QuestionRole };

    void add(const QString& name, const QString& address);
    int count() const { return int(m_requests.size()); }
    Q_INVOKABLE void allow(const QString& address);
    Q_INVOKABLE void deny(const QString& address);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "allow {address}" or "deny {address}", in order.
    QStringList answers;

Q_SIGNALS:
    void countChanged();

private:
    void remove(const QString& address);

    QList<std::pair<QString, QString>> m_requests;  // name, address
};

}  // namespace beamlet::test
