/*
 * Starts the server as one coroutine: it settles the local address, binds HTTP, hands port and
 * server to the state, then tries the firewall, brightness and datagram steps. The state is held
 * weakly and checked again after each wait, because the screen can go away while the coroutine is
 * suspended. An exception after the hand-over is logged, but nothing here takes the server back.
 */
#include "session/server_start.h"

#include "core/local_address.h"
#include "core/local_device.h"
#include "core/log_line.h"
#include "http/http_server.h"
#include "http/origin_guard.h"
#include "server/firewall.h"
#include "session/home_screen_state.h"
#include "session/route_table.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <memory>
#include <stdexcept>

namespace beamlet {

QCoro::Task<> startPeerServer(QPointer<HomeScreenState> state) {
    try {
        if (!state) co_return;
        // Copied into the coroutine's frame, so reading its members after a wait does not go
        // through the state.
        const AppServices services = state->services();

        const std::optional<QString> best = co_await getBestLocalIp(*services.network);
        if (!state) co_return;
        LocalDevice& self = state->localDevice();
        if (best) self.setLocalIp(*best);

        // Reached with an empty address only if none was found and none was set before. The first
        // address of the first interface that has one is taken: with 0, 2 and 1 addresses, the
        // second interface's first.
        if (self.localIp().isEmpty()) {
            const QList<NetworkInterfaceInfo> interfaces =
                co_await services.network->listInterfaces();
            if (!state) co_return;
            for (const NetworkInterfaceInfo& interface : interfaces) {
                if (interface.addresses.isEmpty()) continue;
                self.setLocalIp(interface.addresses.first());
                break;
            }
        }

        // Shared because the handler lambda keeps its own reference; the router must outlive this
        // coroutine.
        auto router = std::make_shared<const http::Router>(buildRouteTable(state));
        // Every request passes the web-page checks first, whatever its route.
        http::ServerLimits limits;
        limits.bodyStallTimeout = services.timings.receiveStall;
        auto server = std::make_unique<http::HttpServer>(
            http::refuseForeignOrigins(
                [router](http::Request& request) { return router->dispatch(request); },
                services.hostName),
            limits);
        // Throwing leads to the log line below; the server is destroyed with its pointer and never
        // reaches the state.
        if (!server->listen(QHostAddress(QHostAddress::AnyIPv4), services.httpPort))
            throw std::runtime_error(server->errorString().toStdString());
        // Read back rather than assumed, as asking for port 0 lets the system choose.
        const quint16 port = server->serverPort();
        // The port first: whoever hears of the running server reads the one it bound.
        self.setPort(port);
        state->setServer(std::move(server));

        const QString address =
            self.localIp().isEmpty() ? QStringLiteral("0.0.0.0") : self.localIp();
        logLine(QStringLiteral("Server running on %1:%2").arg(address).arg(port));

        if (services.openFirewall) {
            // Caught here so that a failure does not skip the brightness and datagram steps.
            try {
                openFirewallPorts(port, services.udpPort);
            } catch (...) {
                // The rule is best effort; its failure is never reported.
            }
        }

        RemoteControlHooks& remote = state->remote();
        remote.initBrightness();

        // A datagram port that cannot be bound leaves remote control off; HTTP keeps serving.
        auto datagrams = std::make_unique<QUdpSocket>();
        // Ownership is released only once bound; otherwise the socket dies with its pointer.
        if (datagrams->bind(QHostAddress(QHostAddress::AnyIPv4), services.udpPort))
            remote.attachDatagramSocket(datagrams.release());
        else
            logLine(QStringLiteral("Remote control is off: cannot bind UDP port %1: %2")
                        .arg(services.udpPort)
                        .arg(datagrams->errorString()));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Error starting server: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        logLine(QStringLiteral("Error starting server: unknown error"));
    }
}

}  // namespace beamlet
