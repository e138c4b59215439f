#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace beamlet {

class ClientPrompts;
class DeviceRegistry;
class LocalDevice;
class NetworkEnvironment;
class Notifier;

namespace client {

// What pairing with a peer works with. `self` and `devices` are null once the home screen
// closed; the operation then goes on without touching anything shown.
struct PairingContext {
    QPointer<LocalDevice> self;
    QPointer<DeviceRegistry> devices;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<NetworkEnvironment> network;
    // Starts the peer server unless it runs, and finishes once it has started (or failed).
    std::function<QCoro::Task<>()> ensureServer;
    std::chrono::milliseconds retryDelay{500};  // between the two attempts after an error
};

// Pairs with the peer the text points to (link, URL or address). Never throws.
QCoro::Task<> notifyConnection(PairingContext context, QString text);
// Asks for an address through the connect-by-address prompt and pairs with it. Never throws.
QCoro::Task<> handleScan(PairingContext context, std::shared_ptr<ClientPrompts> prompts);

// What the pairing request announces as this device's address: a peer on this machine (a
// loopback host) is told the loopback address, any other the announced local address; the port
// is added when it is not 8080. Empty: nothing to announce.
QString announcedAddress(const QString& localIp, int ownPort, const QString& targetHost);

// The text after "⚠️ " when pairing with host:port failed with `error`.
QString connectionFailureMessage(const std::exception& error, const QString& host, int port);

}  // namespace client
}  // namespace beamlet
