#include "remote/remote_control_hooks.h"

#include "remote/mouse_http_handler.h"

#include <QUdpSocket>

namespace beamlet {

void RemoteControlHooks::attachDatagramSocket(QUdpSocket* socket) {
    // Nothing listens; keep the port bound for the life of the process.
    Q_UNUSED(socket);
}

http::Handler RemoteControlHooks::mouseHandler() {
    return forbiddenMouseHandler();
}

}  // namespace beamlet
