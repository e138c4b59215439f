#pragma once

#include "remote/remote_control_hooks.h"
#include "remote/sender_filter.h"

#include <QPointer>

namespace beamlet {

class DatagramChannel;

// Remote control as the server start sees it: brightness start-up, and the datagram channel on
// the bound socket, carrying out commands from known senders only.
class RemoteControl : public RemoteControlHooks {
public:
    explicit RemoteControl(SenderFilter isKnownSender);
    ~RemoteControl() override;

    void initBrightness() override;
    void attachDatagramSocket(QUdpSocket* socket) override;

    DatagramChannel* datagramChannel() const { return m_channel; }

private:
    SenderFilter m_isKnownSender;
    QPointer<DatagramChannel> m_channel;
};

}  // namespace beamlet
