#include "http/http_listener.h"

namespace beamlet::http {

namespace {

using namespace std::chrono_literals;

// Connections taken per wake-up before other events get their turn (the notifier fires again).
// Each may be served at once (its request has usually arrived), so a burst of connections keeps
// the loop for a few milliseconds at a time, not tens.
constexpr int kAcceptsPerWake = 16;
// How long accepting rests when not even the reserve descriptor can take a connection.
constexpr auto kOutOfDescriptorsPause = 100ms;
// Connections the system holds for us until they are taken (it caps this at somaxconn). Qt's 50
// overflow in a burst of connections, and a newcomer whose connection is dropped there waits a
// second for its retry.
constexpr int kListenBacklog = 1024;

}  // namespace

HttpListener::HttpListener(Accept accept, QObject* parent)
    : QObject(parent), m_accept(std::move(accept)) {
    m_pause.setSingleShot(true);
    m_pause.setInterval(kOutOfDescriptorsPause);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        if (m_notifier) m_notifier->setEnabled(true);
    });
}

HttpListener::~HttpListener() {
    close();
}

bool HttpListener::listen(const QHostAddress& address, quint16 port) {
    m_server.setListenBacklogSize(kListenBacklog);
    if (!m_server.listen(address, port)) return false;
    // QTcpServer's own accepting stays off: it has no answer to running out of descriptors.
    m_server.pauseAccepting();
    m_notifier =
        std::make_unique<QSocketNotifier>(m_server.socketDescriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
}

void HttpListener::close() {
    m_pause.stop();
    m_notifier.reset();  // before the descriptor it watches goes
    m_server.close();
}

void HttpListener::acceptPending() {
    const tcp::Descriptor listener = m_server.socketDescriptor();
    for (int i = 0; i < kAcceptsPerWake && m_notifier; ++i) {
        const tcp::Accepted accepted = tcp::accept(listener);
        switch (accepted.status) {
            case tcp::Accepted::Connection:
                m_accept(accepted.socket);
                break;
            case tcp::Accepted::Empty:
                return;
            case tcp::Accepted::Failed:
                break;  // that peer gave up; the next one may be fine
            case tcp::Accepted::OutOfDescriptors:
                if (!m_reserve.refuseOne(listener)) {
                    m_notifier->setEnabled(false);
                    m_pause.start();
                    return;
                }
                break;
        }
    }
}

}  // namespace beamlet::http
