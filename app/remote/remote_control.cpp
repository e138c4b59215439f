#include "remote/remote_control.h"

#include "core/device_registry.h"
#include "remote/datagram_channel.h"
#include "remote/datagram_socket.h"
#include "remote/mouse_controller.h"
#include "remote/mouse_http_handler.h"

#include <QUdpSocket>

namespace beamlet {

SenderFilter knownDeviceFilter(QPointer<DeviceRegistry> devices) {
    return [devices](const QString& address) { return devices && devices->isKnown(address); };
}

RemoteControl::RemoteControl(SenderFilter isKnownSender)
    : m_isKnownSender(std::make_shared<SenderFilter>(std::move(isKnownSender))) {}

RemoteControl::~RemoteControl() {
    delete m_channel.data();
}

void RemoteControl::setSenderFilter(SenderFilter isKnownSender) {
    *m_isKnownSender = std::move(isKnownSender);
}

DatagramChannel* RemoteControl::datagramChannel() const {
    return m_channel;
}

void RemoteControl::initBrightness() {
    MouseController::initBrightness();
}

void RemoteControl::attachDatagramSocket(QUdpSocket* socket) {
    delete m_channel.data();
    std::unique_ptr<DatagramSocket> adopted = DatagramSocket::adopt(socket);
    if (!adopted) return;  // remote control stays off; adopt() said why
    // The channel asks whatever filter is current when each datagram arrives.
    m_channel =
        new DatagramChannel(std::move(adopted), [filter = m_isKnownSender](const QString& address) {
            return *filter && (*filter)(address);
        });
}

http::Handler RemoteControl::mouseHandler() {
    return makeMouseHandler([filter = m_isKnownSender](const QString& address) {
        return *filter && (*filter)(address);
    });
}

}  // namespace beamlet
