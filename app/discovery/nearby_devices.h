#pragma once

#include "discovery/discovery_datagram.h"

#include <QAbstractListModel>
#include <QHostAddress>
#include <QList>
#include <QPair>

#include <chrono>

namespace beamlet {

// One copy of the program heard on the local network. Its address is where its datagram came
// from; it is only listed, never contacted, until the user chooses it.
struct NearbyDevice {
    QString id;
    QHostAddress address;
    int port = 8080;
    QString name;
    QString os;
    QString kind;
    qint64 seq = 0;
    std::chrono::steady_clock::time_point lastHeard;

    // What `connect` takes to reach it: the address, with ":port" when the port is not 8080.
    QString link() const;
};

// The devices heard lately, in the order they were first heard. Decides which datagrams count:
// not our own, from inside one of this computer's subnets, at most `kMaxEntries` devices, and
// each forgotten `expiry` after its last datagram or at once on its "bye".
class NearbyDevices : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, KindRole, OsRole, AddressRole };
    Q_ENUM(Role)

    static constexpr int kMaxEntries = 64;
    using Clock = std::chrono::steady_clock;
    using Subnet = QPair<QHostAddress, int>;  // network address and prefix length

    enum class Outcome { Ignored, Added, Updated, Removed };

    explicit NearbyDevices(QString ownId, std::chrono::milliseconds expiry,
                           QObject* parent = nullptr);

    // The subnets of this computer's interfaces; entries from outside all of them are dropped.
    void setLocalSubnets(const QList<Subnet>& subnets);
    bool isLocal(const QHostAddress& address) const;

    Outcome accept(const DiscoveryDatagram& datagram, const QHostAddress& source,
                   Clock::time_point now);
    // Drops the entries not heard from within the expiry; returns how many went.
    int expire(Clock::time_point now);
    // When the next entry expires, if any is listed.
    std::optional<Clock::time_point> nextExpiry() const;
    void clear();

    const QList<NearbyDevice>& devices() const { return m_devices; }
    int count() const { return int(m_devices.size()); }
    const NearbyDevice* find(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void changed();

private:
    qsizetype indexOfId(const QString& id) const;
    void removeRow(qsizetype row);

    QString m_ownId;
    std::chrono::milliseconds m_expiry;
    QList<Subnet> m_subnets;
    QList<NearbyDevice> m_devices;
};

}  // namespace beamlet
