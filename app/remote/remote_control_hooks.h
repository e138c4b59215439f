#pragma once

#include <memory>

class QUdpSocket;

namespace beamlet {

// What the server start hands to remote control: the brightness start-up and the bound datagram
// socket. The default does nothing with either (it keeps the socket open while it lives).
class RemoteControlHooks {
public:
    RemoteControlHooks();
    virtual ~RemoteControlHooks();
    virtual void initBrightness() {}
    // Takes ownership of the bound socket.
    virtual void attachDatagramSocket(QUdpSocket* socket);

private:
    std::unique_ptr<QUdpSocket> m_socket;
};

}  // namespace beamlet
