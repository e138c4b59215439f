#pragma once

#include "http/http_types.h"

class QUdpSocket;

namespace beamlet {

// What the server start hands to remote control, and what the route table asks of it. The
// default is remote control absent: the socket stays open for the process, unused, and "/mouse"
// refuses everyone.
class RemoteControlHooks {
public:
    virtual ~RemoteControlHooks() = default;
    virtual void initBrightness() {}
    // Takes ownership of the bound socket.
    virtual void attachDatagramSocket(QUdpSocket* socket);
    // The handler of POST "/mouse"; the default answers every request 403 "Forbidden".
    virtual http::Handler mouseHandler();
};

}  // namespace beamlet
