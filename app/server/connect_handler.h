#pragma once

#include "http/http_types.h"

#include <QPointer>

#include <functional>

namespace beamlet {

class DeviceRegistry;
class LocalDevice;

// What pairing works with. The pointers are null once the home screen closed.
struct ConnectEndpoint {
    QPointer<DeviceRegistry> devices;
    QPointer<LocalDevice> self;
    // A device was added by pairing (the pairing dialog, if open, makes way for the list).
    std::function<void()> paired;
};

// POST "/connect": records the sender as a connected device (once per address) and answers
// {"name": this device's name, "os": this system's tag}.
QCoro::Task<http::Response> handleConnect(ConnectEndpoint endpoint, http::Request& request);

}  // namespace beamlet
