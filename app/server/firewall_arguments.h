#pragma once

// Plain C++ (no Qt): shared by the portable command description and the Windows launcher, which
// is built without Qt.

#include <string>
#include <vector>

namespace beamlet {

inline constexpr const char* kFirewallProgram = "netsh";

// The ten netsh arguments of the inbound TCP rule that names both peer ports.
std::vector<std::string> firewallArgumentList(unsigned httpPort, unsigned udpPort);

// The netsh arguments of the inbound UDP rule for the discovery port, from the local subnet only.
std::vector<std::string> discoveryFirewallArgumentList(unsigned discoveryPort);

}  // namespace beamlet
