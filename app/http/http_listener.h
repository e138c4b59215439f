#pragma once

#include <QTcpServer>

namespace beamlet::http {

// Accepts connections as unbuffered sockets: reads go straight from the kernel into the
// connection's own buffer (one copy less per byte), and data stays in the kernel until the
// connection asks for it, which is what stops a sender whose handler does not read.
class HttpListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};

}  // namespace beamlet::http
