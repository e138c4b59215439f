#pragma once

#include "http/http_types.h"

class QUdpSocket;

namespace beamlet {

// What the server start hands to remote control: the brightness start-up and the bound datagram
// socket. The default does nothing with either (the socket stays open for the process).
class RemoteControlHooks {
public:
    virtual ~RemoteControlHooks() = default;
    virtual void initBrightness() {}
    // Takes ownership of the bound socket.
    virtual void attachDatagramSocket(QUdpSocket* socket);
    // The handler of POST "/mouse". Without remote control every request gets 403 "Forbidden".
    virtual http::Handler mouseHandler();
};

}  // namespace beamlet
