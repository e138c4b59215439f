/*
 * Builds the shared controller up front and hands it, with the sender filter and the timings, to
 * each way in when that is asked for. The handlers therefore do not depend on a datagram socket
 * having been attached.
 */
#include "remote/remote_control.h"

#include "core/device_registry.h"
#include "remote/datagram_channel.h"
#include "remote/datagram_socket.h"
#include "remote/mouse_controller.h"
#include "remote/mouse_http_handler.h"
#include "remote/remote_page_session.h"

#include <QUdpSocket>

namespace beamlet {

SenderFilter knownDeviceFilter(QPointer<DeviceRegistry> devices) {
    return [devices](const QString& address) { return devices && devices->isKnown(address); };
}

// The timings are copied before parts is moved into the controller. Members initialize in
// declaration order, so m_timings must stay declared ahead of m_controller.
RemoteControl::RemoteControl(SenderFilter isKnownSender, RemoteParts parts)
    : m_isKnownSender(std::move(isKnownSender)),
      m_timings(parts.timings),
      m_controller(std::make_unique<MouseController>(std::move(parts))),
      m_pages(std::make_unique<QObject>()) {}

// Defined here because the unique_ptr members need the complete types, which the header only
// forward-declares.
RemoteControl::~RemoteControl() = default;

MouseController& RemoteControl::controller() {
    return *m_controller;
}

void RemoteControl::initBrightness() {
    m_controller->initBrightness();
}

void RemoteControl::attachDatagramSocket(QUdpSocket* socket) {
    // The old channel goes before the new socket is adopted, so a failed adoption leaves no
    // channel at all.
    m_channel.reset();
    std::unique_ptr<DatagramSocket> adopted = DatagramSocket::adopt(socket);
    if (!adopted) return;  // remote control stays off; adopt() said why
    m_channel = std::make_unique<DatagramChannel>(std::move(adopted), m_controller.get(),
                                                  m_isKnownSender, m_timings.secondLook);
}

http::Handler RemoteControl::mouseHandler() {
    return makeMouseHandler(m_controller.get(), m_isKnownSender, m_timings.clickReport);
}

}  // namespace beamlet

namespace beamlet {

http::Handler RemoteControl::remotePageSocketHandler() {
    // New sessions become children of m_pages, and sendersChanged() finds them there, so both must
    // use the same object.
    return makeRemotePageSocketHandler(m_pages.get(), m_controller.get(), m_isKnownSender,
                                       m_timings);
}

void RemoteControl::sendersChanged() {
    remotePagesSendersChanged(m_pages.get());
}

}  // namespace beamlet
