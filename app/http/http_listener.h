#pragma once

#include "http/tcp_socket.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

namespace beamlet::http {

// Binds and listens through QTcpServer, then accepts on its own: each connection is handed over
// as a bare non-blocking descriptor. When the process runs out of descriptors, waiting
// connections are accepted with a reserve descriptor and closed at once, so the listener never
// stays readable with nothing taken off it (which would spin the event loop); when even that
// fails, accepting pauses briefly.
class HttpListener : public QObject {
public:
    // Owns the descriptor it is given; a refused one is closed by the callee.
    using Accept = std::function<void(tcp::Descriptor)>;

    explicit HttpListener(Accept accept, QObject* parent = nullptr);
    ~HttpListener() override;

    bool listen(const QHostAddress& address, quint16 port);
    void close();
    bool isListening() const { return m_server.isListening(); }
    quint16 serverPort() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void acceptPending();

    QTcpServer m_server;
    Accept m_accept;
    std::unique_ptr<QSocketNotifier> m_notifier;
    tcp::DescriptorReserve m_reserve;
    QTimer m_pause;
};

}  // namespace beamlet::http
