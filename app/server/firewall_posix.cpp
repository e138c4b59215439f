#include "server/firewall.h"

namespace beamlet {

// These systems have no netsh; their firewalls are the user's to configure.
void openFirewallPorts(quint16, quint16) {}
void openDiscoveryFirewallPort(quint16) {}

}  // namespace beamlet
