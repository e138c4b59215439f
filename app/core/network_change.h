#pragma once

#include <QObject>

#include <memory>

namespace beamlet {

// Tells when the system reports that an interface or an IPv4 address changed, where it reports
// such changes at all; what changed is for the listener to look up. Signals may come in bursts
// and for changes that matter to nobody.
class NetworkChangeNotifier : public QObject {
    Q_OBJECT
public:
    // Null where the system gives no notification (or refuses it): look at the interfaces from
    // time to time instead.
    static std::unique_ptr<NetworkChangeNotifier> create();

    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

}  // namespace beamlet
