#include "remote/remote_control.h"

#include "remote/datagram_channel.h"
#include "remote/mouse_controller.h"

#include <QUdpSocket>

namespace beamlet {

RemoteControl::RemoteControl(SenderFilter isKnownSender)
    : m_isKnownSender(std::move(isKnownSender)) {}

RemoteControl::~RemoteControl() {
    delete m_channel.data();
}

void RemoteControl::initBrightness() {
    MouseController::initBrightness();
}

void RemoteControl::attachDatagramSocket(QUdpSocket* socket) {
    delete m_channel.data();
    m_channel = new DatagramChannel(socket, m_isKnownSender);
}

}  // namespace beamlet
