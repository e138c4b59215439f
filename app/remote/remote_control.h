#pragma once

#include "remote/remote_control_hooks.h"
#include "remote/sender_filter.h"

#include <QPointer>

#include <memory>

namespace beamlet {

class DatagramChannel;
class DeviceRegistry;

// The known-device test over a registry held weakly: once the registry is gone (the home screen
// closed), no sender is known.
SenderFilter knownDeviceFilter(QPointer<DeviceRegistry> devices);

// Remote control as the server start sees it: brightness start-up, and the datagram channel on
// the bound socket, carrying out commands from known senders only. Without a filter no sender
// is known.
class RemoteControl : public RemoteControlHooks {
public:
    explicit RemoteControl(SenderFilter isKnownSender = {});
    ~RemoteControl() override;

    // Replaces the filter, also for a channel already attached: the program creates its remote
    // control before the state whose device list decides.
    void setSenderFilter(SenderFilter isKnownSender);

    void initBrightness() override;
    void attachDatagramSocket(QUdpSocket* socket) override;
    http::Handler mouseHandler() override;

    DatagramChannel* datagramChannel() const;

private:
    std::shared_ptr<SenderFilter> m_isKnownSender;
    QPointer<DatagramChannel> m_channel;
};

}  // namespace beamlet
