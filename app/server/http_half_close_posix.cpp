/*
 * Shuts down the write side through the native descriptor; a socket without one (-1) is left
 * alone.
 */
#include "server/http_half_close.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace beamlet::http {

void halfCloseSocket(QTcpSocket& socket) {
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0) ::shutdown(static_cast<int>(descriptor), SHUT_WR);
}

}  // namespace beamlet::http
