/*
 * Builds netsh argument lists as plain strings; one helper holds what the rules share, so they
 * differ only in name, protocol and port.
 */
#include "server/firewall_arguments.h"

namespace beamlet {

namespace {

// Each element is one whole argument without quotes: port 8080 gives "localport=8080", and the
// space in "Beamlet Discovery" is left for the launcher to quote.
std::vector<std::string> inboundRule(const std::string& name, const std::string& protocol,
                                     unsigned port) {
    return {"advfirewall",
            "firewall",
            "add",
            "rule",
            "name=" + name,
            "dir=in",
            "action=allow",
            "protocol=" + protocol,
            "localport=" + std::to_string(port),
            "remoteip=localsubnet",
            "profile=any"};
}

}  // namespace

std::vector<std::vector<std::string>> firewallRuleArgumentLists(unsigned httpPort,
                                                                unsigned udpPort) {
    return {inboundRule("Beamlet", "TCP", httpPort), inboundRule("Beamlet", "UDP", udpPort)};
}

std::vector<std::string> discoveryFirewallArgumentList(unsigned discoveryPort) {
    return inboundRule("Beamlet Discovery", "UDP", discoveryPort);
}

}  // namespace beamlet
