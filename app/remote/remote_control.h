#pragma once

#include "remote/remote_control_hooks.h"
#include "remote/remote_parts.h"
#include "remote/sender_filter.h"

#include <QPointer>

#include <memory>

namespace beamlet {

class DatagramChannel;
class DeviceRegistry;
class MouseController;

// The known-device test over a registry held weakly: once the registry is gone (the home screen
// closed), no sender is known.
SenderFilter knownDeviceFilter(QPointer<DeviceRegistry> devices);

// Remote control as the server start and the route table see it: one controller, fed by the
// datagram channel on the bound socket, by "/mouse" and by the remote pages, both obeying known
// senders only. An empty filter knows no sender.
class RemoteControl : public RemoteControlHooks {
public:
    explicit RemoteControl(SenderFilter isKnownSender, RemoteParts parts = {});
    ~RemoteControl() override;

    MouseController& controller();

    void initBrightness() override;
    void attachDatagramSocket(QUdpSocket* socket) override;
    // Holds the controller weakly: once this remote control is gone, it refuses everyone.
    http::Handler mouseHandler() override;
    // Pages connected through it live until their connection ends or this remote control goes.
    http::Handler remotePageSocketHandler() override;
    void sendersChanged() override;

private:
    SenderFilter m_isKnownSender;
    RemoteTimings m_timings;
    std::unique_ptr<MouseController> m_controller;
    // Declared after the controller, so it goes first.
    std::unique_ptr<DatagramChannel> m_channel;
    // Parent of the remote pages' sessions; goes before the controller, releasing their buttons.
    std::unique_ptr<QObject> m_pages;
};

}  // namespace beamlet
