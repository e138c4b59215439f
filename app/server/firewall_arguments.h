#pragma once

// Plain C++ (no Qt): shared by the portable command description and the Windows launcher, which
// is built without Qt.

#include <string>
#include <vector>

namespace beamlet {

inline constexpr const char* kFirewallProgram = "netsh";

// The netsh arguments of the two inbound rules: TCP for the HTTP port, UDP for the datagram port,
// each open to the local subnet only, so a global IPv6 address does not expose the server.
std::vector<std::vector<std::string>> firewallRuleArgumentLists(unsigned httpPort,
                                                                unsigned udpPort);

// The netsh arguments of the inbound UDP rule for the discovery port, from the local subnet only.
std::vector<std::string> discoveryFirewallArgumentList(unsigned discoveryPort);

}  // namespace beamlet
