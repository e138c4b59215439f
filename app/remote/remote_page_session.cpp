#include "remote/remote_page_session.h"

#include "http/web_socket.h"
#include "remote/mouse_controller.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>

namespace beamlet {

namespace {

// The delayed look also asks the host program. Not awaited, so it catches everything itself.
QCoro::Task<> lookLater(QPointer<MouseController> controller, QPointer<http::WebSocket> socket) {
    try {
        if (!controller) co_return;
        const bool active = co_await controller->isTextInputActiveAsync();
        if (active && socket) socket->sendText(u"KEYBOARD_SHOW");
    } catch (...) {
    }
}

}  // namespace

RemotePageSession::RemotePageSession(std::unique_ptr<http::WebSocket> socket,
                                     QPointer<MouseController> controller,
                                     SenderFilter isKnownSender, RemoteTimings timings,
                                     QObject* parent)
    : QObject(parent),
      m_socket(std::move(socket)),
      m_controller(std::move(controller)),
      m_isKnownSender(std::move(isKnownSender)) {
    connect(m_socket.get(), &http::WebSocket::textReceived, this, &RemotePageSession::run);
    connect(m_socket.get(), &http::WebSocket::closed, this, [this] {
        releaseHeldButtons();
        deleteLater();
    });
    m_secondLook.setSingleShot(true);
    m_secondLook.setInterval(timings.secondLook);
    connect(&m_secondLook, &QTimer::timeout, this,
            [this] { lookLater(m_controller, m_socket.get()); });
    checkAllowed();
}

const QString& RemotePageSession::address() const {
    return m_socket->remoteAddress();
}

RemotePageSession::~RemotePageSession() {
    releaseHeldButtons();
}

void RemotePageSession::sendersChanged() {
    checkAllowed();
}

bool RemotePageSession::checkAllowed() {
    const bool allowed =
        m_controller && m_isKnownSender && m_isKnownSender(m_socket->remoteAddress());
    if (m_allowed != allowed) {
        m_allowed = allowed;
        // A drag of a device just forgotten must not leave the button down.
        if (!allowed) releaseHeldButtons();
        m_socket->sendText(QString::fromLatin1(allowed ? kAllowed : kNotAllowed));
    }
    return allowed;
}

void RemotePageSession::run(const QString& command) {
    if (command.isEmpty() || !checkAllowed()) return;
    const QStringView name = splitDatagram(command).name;
    try {
        if (!runRemoteCommand(command, *m_controller, *this)) return;
    } catch (const std::exception& e) {
        qWarning("Unhandled error in remote page command: %s", e.what());
        return;
    } catch (...) {
        qWarning("Unhandled error in remote page command");
        return;
    }
    // What stays pressed when the page goes away without letting go.
    if (name == u"LDOWN") m_leftHeld = true;
    if (name == u"LUP" || name == u"CL") m_leftHeld = false;
    if (name == u"RDOWN") m_rightHeld = true;
    if (name == u"RUP" || name == u"CR") m_rightHeld = false;
}

void RemotePageSession::releaseHeldButtons() {
    if (!m_controller) return;
    try {
        if (std::exchange(m_leftHeld, false)) m_controller->leftUp();
        if (std::exchange(m_rightHeld, false)) m_controller->rightUp();
    } catch (...) {
    }
}

void RemotePageSession::tapped() {
    // The taps of a burst share one look, after the messages at hand, and one later look.
    m_secondLook.start();
    if (std::exchange(m_lookQueued, true)) return;
    QMetaObject::invokeMethod(this, &RemotePageSession::lookNow, Qt::QueuedConnection);
}

void RemotePageSession::lookNow() {
    m_lookQueued = false;
    if (m_controller && m_controller->isTextInputActive()) m_socket->sendText(u"KEYBOARD_SHOW");
}

http::Handler makeRemotePageSocketHandler(QPointer<QObject> owner,
                                          QPointer<MouseController> controller,
                                          SenderFilter isKnownSender, RemoteTimings timings) {
    // Not a coroutine itself: the answer is ready at once, and nothing lives in the lambda.
    return [owner, controller, isKnownSender = std::move(isKnownSender),
            timings](http::Request& request) {
        if (!owner || !controller)
            return http::ready(http::Response::text(403, QStringLiteral("Forbidden")));
        // Open connections cost a socket each, also while they wait for consent: a few per
        // phone (tabs, a reload racing the old page's end) and a bound in all.
        const auto sessions = owner->findChildren<RemotePageSession*>(Qt::FindDirectChildrenOnly);
        const auto fromSender =
            std::count_if(sessions.begin(), sessions.end(), [&request](const RemotePageSession* s) {
                return s->address() == request.remoteAddress;
            });
        if (fromSender >= kMaxPagesPerAddress || sessions.size() >= kMaxPages)
            return http::ready(http::Response::text(503, QStringLiteral("Too many remote pages")));
        return http::ready(http::acceptWebSocket(
            request,
            [owner, controller, isKnownSender, timings](std::unique_ptr<http::WebSocket> socket) {
                if (!owner) return;  // the socket closes as it goes
                new RemotePageSession(std::move(socket), controller, isKnownSender, timings,
                                      owner.data());
            }));
    };
}

void remotePagesSendersChanged(QObject* owner) {
    if (!owner) return;
    for (RemotePageSession* session :
         owner->findChildren<RemotePageSession*>(Qt::FindDirectChildrenOnly))
        session->sendersChanged();
}

}  // namespace beamlet
