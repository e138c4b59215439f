#pragma once

#include "core/device_record.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace beamlet {

class DeviceRegistry;

// How many requests wait and for how long: a flood of requests never floods the screen.
struct PairingLimits {
    int maxWaiting = 8;
    std::chrono::milliseconds lapse = std::chrono::minutes(2);  // unanswered requests go
    // A denied address is not asked about again for this long.
    std::chrono::milliseconds denyMemory = std::chrono::minutes(10);
};

// The user's consent before a device joins the connected devices. A device listed there
// receives everything shared, may control this computer and write its clipboard, so a request
// from an unlisted address that would list it (pairing, a chat message, an upload) waits here
// as a pairing request instead. Allow adds the record as the request would have; Deny drops it.
// What the user starts (connecting to a device) needs no question and does not come here.
//
// The waiting requests, oldest first, are a list model for the window's dialog.
class PairingRequests : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, AddressRole, QuestionRole };
    Q_ENUM(Role)

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // What became of a request.
    enum class Outcome {
        Ignored,         // no address, or the device list is gone
        Listed,          // the address is listed already: nothing to add
        Waiting,         // a new request waits for the user
        AlreadyWaiting,  // one request per address
        Denied,          // denied recently: not asked again
        Dropped,         // too many waiting
    };

    // `clock` lets tests move time on; the steady clock when empty.
    explicit PairingRequests(DeviceRegistry* devices, PairingLimits limits = {}, Clock clock = {},
                             QObject* parent = nullptr);

    // A request from an unlisted address would add `record`. A pairing (rather than a message or
    // an upload) is announced by pairingAllowed once the user's Allow has added it.
    enum class Origin { Pairing, Other };
    Outcome ask(const DeviceRecord& record, Origin origin = Origin::Other);

    int count() const { return int(m_waiting.size()); }
    // The records waiting, oldest first.
    QList<DeviceRecord> waiting() const;
    // The request Allow or Deny of `address` answers: the one for exactly that address, else the
    // first one for it as the known-device test reads it.
    std::optional<DeviceRecord> find(const QString& address) const;
    // "{name} ({address}) wants to connect. ..."
    static QString question(const DeviceRecord& record);

    Q_INVOKABLE void allow(const QString& address);
    Q_INVOKABLE void deny(const QString& address);

    // Drops the requests older than the lapse and forgets old denials. Runs on a timer and
    // before every change.
    void dropLapsed();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void requested(const QString& name, const QString& address);  // a new request waits
    void pairingAllowed(const QString& address);  // an allowed pairing added its device

private:
    struct Request {
        DeviceRecord record;
        Origin origin;
        std::chrono::steady_clock::time_point since;
    };

    int rowFor(const QString& address) const;
    void removeRow(int row);
    // Requests the device list now knows are moot: Allow would add nothing.
    void dropListed();
    void scheduleLapse();

    QPointer<DeviceRegistry> m_devices;
    PairingLimits m_limits;
    Clock m_clock;
    QList<Request> m_waiting;
    // Denied hosts (the address without a port: the port is the sender's free choice) and
    // until when they stay unasked.
    QHash<QString, std::chrono::steady_clock::time_point> m_deniedUntil;
    QTimer m_lapseTimer;
};

}  // namespace beamlet
