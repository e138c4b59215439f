#pragma once

#include "fake_services.h"
#include "raw_http_client.h"
#include "temp_home.h"

#include "core/clipboard_memory.h"
#include "core/device_registry.h"
#include "core/local_device.h"
#include "core/transfer_display.h"
#include "history/history_list.h"
#include "session/home_screen_state.h"

#include "remote/remote_control_hooks.h"

#include <QString>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace beamlet::test {

// Remembers what the server start handed to remote control, in order.
class RecordingRemoteHooks : public RemoteControlHooks {
public:
    void initBrightness() override { calls.append(QStringLiteral("initBrightness")); }
    void attachDatagramSocket(QUdpSocket* socket) override {
        calls.append(QStringLiteral("attachDatagramSocket"));
        datagramSocket.reset(socket);
    }

    QStringList calls;
    std::unique_ptr<QUdpSocket> datagramSocket;
};

// A home-screen state with fake services whose peer server runs on a free loopback-reachable
// port, its received-files folder in a temporary home.
class EndpointServer {
    TempHome m_home;  // first: the fakes' folders live in it

public:
    // `adjust` may change the services (ports, fakes) before the state is made.
    explicit EndpointServer(const std::function<void(TestServices&)>& adjust = {});
    ~EndpointServer();

    // Runs the server start and waits for it; false when no server came up.
    bool start();

    // Disposes of the state, as closing the home screen does: the server drops its connections.
    void closeHomeScreen() { m_state.reset(); }

    HomeScreenState& state() { return *m_state; }
    QPointer<HomeScreenState> statePointer() { return m_state.get(); }
    quint16 port() const { return m_port; }
    QString receivedDir() const { return m_home.path() + QStringLiteral("/Downloads/Beamlet"); }
    QString documentsDir() const { return m_home.path() + QStringLiteral("/Documents"); }
    QString homePath() const { return m_home.path(); }

    HttpReply request(const QByteArray& method, const QByteArray& target,
                      const QByteArray& body = {}, const HeaderFields& headers = {},
                      const QString& fromAddress = QStringLiteral("127.0.0.1")) const {
        return httpRequest(port(), method, target, body, headers, fromAddress);
    }

    TestServices fakes;
    std::shared_ptr<RecordingRemoteHooks> remote = std::make_shared<RecordingRemoteHooks>();

private:
    std::unique_ptr<HomeScreenState> m_state;
    quint16 m_port = 0;
};

// Captures what this process writes to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    QString text() const;  // everything written so far

private:
    int m_savedFd = -1;
    QString m_path;
};

}  // namespace beamlet::test
