#include "http/http_server.h"

#include "http/http_connection.h"

#include <QTcpSocket>

#include <algorithm>

namespace beamlet::http {

HttpServer::HttpServer(Handler handler, ServerLimits limits, QObject* parent)
    : QObject(parent),
      m_limits(limits),
      m_sharedHandler(std::make_shared<const Handler>(std::move(handler))) {
    connect(&m_listener, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() {
    close();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) {
    return m_listener.listen(address, port);
}

QString HttpServer::errorString() const {
    return m_listener.errorString();
}

quint16 HttpServer::serverPort() const {
    return m_listener.serverPort();
}

bool HttpServer::isListening() const {
    return m_listener.isListening();
}

void HttpServer::close() {
    m_listener.close();
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        socket->abort();
        socket->deleteLater();
    }
    // abort() may end a connection on the spot; work on a copy of the list.
    const auto connections = std::exchange(m_connections, {});
    for (const auto& weak : connections) {
        if (const auto connection = weak.lock()) connection->abort();
    }
}

void HttpServer::onNewConnection() {
    std::erase_if(m_connections, [](const auto& weak) { return weak.expired(); });
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        // The connection owns the socket from here on, whatever happens to the listener.
        socket->setParent(nullptr);
        m_connections.push_back(HttpConnection::start(socket, m_sharedHandler, m_limits));
    }
}

}  // namespace beamlet::http
