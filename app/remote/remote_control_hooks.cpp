#include "remote/remote_control_hooks.h"

#include <QUdpSocket>

namespace beamlet {

void RemoteControlHooks::attachDatagramSocket(QUdpSocket* socket) {
    // Nothing listens yet; keep the port bound for the life of the process.
    Q_UNUSED(socket);
}

http::Handler RemoteControlHooks::mouseHandler() {
    return [](http::Request&) -> QCoro::Task<http::Response> {
        co_return http::Response::text(403, QStringLiteral("Forbidden"));
    };
}

}  // namespace beamlet
