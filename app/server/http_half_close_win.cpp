/*
 * Ends sending through Winsock's shutdown with SD_SEND; a socket without a descriptor (-1) is left
 * alone.
 */
#include "server/http_half_close.h"

#include <QTcpSocket>

#include <winsock2.h>

namespace beamlet::http {

void halfCloseSocket(QTcpSocket& socket) {
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0) ::shutdown(static_cast<SOCKET>(descriptor), SD_SEND);
}

}  // namespace beamlet::http
