#pragma once

#include "core/device_record.h"

#include <QList>
#include <QObject>
#include <QVariantList>

namespace beamlet {

// The connected devices, in the order they were added. In memory only.
class DeviceRegistry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<DeviceRecord>& devices() const { return m_devices; }
    QVariantList toVariantList() const;

    // A record is known for `address` when its "ip" equals it, or its "ip" before the first
    // colon does.
    bool isKnown(const QString& address) const;
    // Appends the record unless one is known for its address; returns whether it was added.
    bool addIfUnknown(const DeviceRecord& record);
    void rename(int index, const QString& name);
    void clear();

Q_SIGNALS:
    void changed();

private:
    QList<DeviceRecord> m_devices;
};

}  // namespace beamlet
