#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

namespace beamlet {

class HomeScreenState;

// The server start: chooses the address to announce, binds the HTTP server with the route table,
// prints "Server running on {address}:{port}", opens the firewall, runs the brightness start-up
// and binds the datagram socket. Never throws: failures print "Error starting server: {error}".
QCoro::Task<> startPeerServer(QPointer<HomeScreenState> state);

}  // namespace beamlet
