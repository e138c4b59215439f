#include "remote/remote_control_hooks.h"

#include "remote/mouse_http_handler.h"

#include <QUdpSocket>

namespace beamlet {

RemoteControlHooks::RemoteControlHooks() = default;
RemoteControlHooks::~RemoteControlHooks() = default;

void RemoteControlHooks::attachDatagramSocket(QUdpSocket* socket) {
    // Nothing listens yet; the port stays bound until these hooks go.
    m_socket.reset(socket);
}

http::Handler RemoteControlHooks::mouseHandler() {
    return forbiddenMouseHandler();
}

http::Handler RemoteControlHooks::remotePageSocketHandler() {
    return forbiddenMouseHandler();
}

}  // namespace beamlet
