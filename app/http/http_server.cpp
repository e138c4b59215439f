#include "http/http_server.h"

#include "core/memory_release.h"
#include "http/connection_book.h"
#include "http/http_connection.h"

#include <QPointer>

#include <algorithm>

namespace beamlet::http {

HttpServer::HttpServer(Handler handler, ServerLimits limits, QObject* parent)
    : QObject(parent),
      m_limits(limits),
      m_listener([this](tcp::Descriptor descriptor) { onAccepted(descriptor); }),
      m_sharedHandler(std::make_shared<const Handler>(std::move(handler))),
      m_book(std::make_shared<ConnectionBook>()) {
    m_book->maxTotal = m_limits.maxConnections;
    m_book->maxPerAddress = m_limits.maxConnectionsPerAddress;
    m_releaseMemory.setSingleShot(true);
    m_releaseMemory.setInterval(std::chrono::milliseconds(500));
    connect(&m_releaseMemory, &QTimer::timeout, this, [] { releaseFreeMemory(); });
    m_book->allClosed = [timer = QPointer<QTimer>(&m_releaseMemory)] {
        if (timer) timer->start();
    };
}

HttpServer::~HttpServer() {
    m_book->allClosed = nullptr;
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
    // abort() may end a connection on the spot; work on a copy of the list.
    const auto connections = std::exchange(m_connections, {});
    for (const auto& weak : connections) {
        if (const auto connection = weak.lock()) connection->abort();
    }
}

void HttpServer::onAccepted(qintptr descriptor) {
    const QString address = QString::fromStdString(tcp::peerAddress(descriptor));
    // Over a cap the connection is closed at once: one peer cannot take every slot, and the
    // process keeps descriptors for its own files. When every slot is taken, a newcomer within
    // its address's cap takes the slot of a connection that only waits.
    bool admitted = m_book->admit(address);
    if (!admitted && m_book->total >= m_book->maxTotal && m_book->addressHasRoom(address) &&
        makeRoom()) {
        admitted = m_book->admit(address);
    }
    if (!admitted) {
        tcp::close(descriptor);
        return;
    }
    std::erase_if(m_connections, [](const auto& weak) { return weak.expired(); });
    m_connections.push_back(
        HttpConnection::start(descriptor, address, m_sharedHandler, m_limits, m_book));
}

bool HttpServer::makeRoom() {
    using Phase = HttpConnection::Phase;
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<HttpConnection> idle;
    std::shared_ptr<HttpConnection> slow;
    for (const auto& weak : m_connections) {
        const auto connection = weak.lock();
        if (!connection || connection->phase() == Phase::Closed) continue;
        const auto since = connection->phaseSince();
        if (connection->phase() == Phase::Idle) {
            if (!idle || since < idle->phaseSince()) idle = connection;
        } else if (connection->phase() == Phase::Header &&
                   now - since >= m_limits.slowHeaderGrace) {
            if (!slow || since < slow->phaseSince()) slow = connection;
        }
    }
    // A request under way is never cut off.
    const std::shared_ptr<HttpConnection> victim = idle ? idle : slow;
    if (!victim) return false;
    victim->abort();
    return true;
}

}  // namespace beamlet::http
