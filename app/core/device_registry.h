#pragma once

#include "core/device_record.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>

namespace beamlet {

// The connected devices, in the order they were added; in memory only. A list model, so a view
// redraws only the row that changed.
class DeviceRegistry : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    enum Role { NameRole = Qt::UserRole + 1, IpRole, OsRole, IsPcRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    const QList<DeviceRecord>& devices() const { return m_devices; }
    int count() const { return int(m_devices.size()); }
    QVariantList toVariantList() const;
    // The "ip" fields in list order: the targets of a broadcast.
    QStringList addresses() const;

    // A record is known for `address` when its "ip" equals it, or its "ip" before the first
    // colon does.
    bool isKnown(const QString& address) const;
    // Appends the record unless one is known for its address; returns whether it was added.
    bool addIfUnknown(const DeviceRecord& record);
    void rename(int index, const QString& name);
    // The row of the record listed at exactly `address`, else of the first one known for it;
    // -1 when none is.
    Q_INVOKABLE int indexOf(const QString& address) const;
    // Forgets one device: its remote commands and clipboard are refused from then on.
    Q_INVOKABLE void removeAt(int index);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // Any change of the list: once per added, renamed, removed or cleared batch.
    void changed();

private:
    QList<DeviceRecord> m_devices;
};

}  // namespace beamlet
