#pragma once

class QTcpSocket;

namespace beamlet::http {

// Ends the sending direction only (a TCP FIN) while still receiving, so that a peer which is
// still sending gets the whole answer before the connection closes, instead of a reset.
void halfCloseSocket(QTcpSocket& socket);

}  // namespace beamlet::http
