#pragma once

#include "http/http_types.h"

#include <QPointer>

#include <functional>

namespace beamlet {

class LocalDevice;
class PairingRequests;

// What pairing works with. The pointers are null once the home screen closed.
struct ConnectEndpoint {
    QPointer<PairingRequests> requests;
    QPointer<LocalDevice> self;
};

// POST "/connect": asks the user to let an unlisted sender join the connected devices (once per
// address) and answers {"name": this device's name, "os": this system's tag} at once.
QCoro::Task<http::Response> handleConnect(ConnectEndpoint endpoint, http::Request& request);

}  // namespace beamlet
