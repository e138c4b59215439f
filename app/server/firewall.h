#pragma once

#include <QStringList>

namespace beamlet {

// A program and its arguments that open the inbound firewall for one of the peer ports.
struct FirewallCommand {
    QString program;
    QStringList arguments;
};
// One command per rule: the HTTP port over TCP, then the datagram port over UDP.
QList<FirewallCommand> firewallCommands(quint16 httpPort, quint16 udpPort);

// Starts the platform's firewall command without waiting for it; does nothing on systems
// without one. Never reports a failure.
void openFirewallPorts(quint16 httpPort, quint16 udpPort);
// The same for the discovery port's rule.
void openDiscoveryFirewallPort(quint16 discoveryPort);

}  // namespace beamlet
