#pragma once

#include "http/http_types.h"

#include <memory>

class QUdpSocket;

namespace beamlet {

// What the server start hands to remote control, and what the route table asks of it. The
// default is remote control absent: the socket stays bound, unused, while the hooks live, and
// "/mouse" refuses everyone.
class RemoteControlHooks {
public:
    RemoteControlHooks();
    virtual ~RemoteControlHooks();
    virtual void initBrightness() {}
    // Takes ownership of the bound socket.
    virtual void attachDatagramSocket(QUdpSocket* socket);
    // The handler of POST "/mouse"; the default answers every request 403 "Forbidden".
    virtual http::Handler mouseHandler();
    // The handler that upgrades GET "/remote" to a remote page's command connection; the default
    // answers every request 403 "Forbidden".
    virtual http::Handler remotePageSocketHandler();
    // The known devices changed: open remote pages are told at once whether they may still act.
    virtual void sendersChanged() {}

private:
    std::unique_ptr<QUdpSocket> m_socket;
};

}  // namespace beamlet
