#include "server/firewall_arguments.h"

namespace beamlet {

namespace {

std::vector<std::string> inboundRule(const std::string& protocol, unsigned port) {
    return {"advfirewall",
            "firewall",
            "add",
            "rule",
            "name=Beamlet",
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
    return {inboundRule("TCP", httpPort), inboundRule("UDP", udpPort)};
}

}  // namespace beamlet
