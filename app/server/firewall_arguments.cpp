#include "server/firewall_arguments.h"

namespace beamlet {

std::vector<std::string> firewallArgumentList(unsigned httpPort, unsigned udpPort) {
    return {"advfirewall",
            "firewall",
            "add",
            "rule",
            "name=Tessaro",
            "dir=in",
            "action=allow",
            "protocol=TCP",
            "localport=" + std::to_string(httpPort) + "," + std::to_string(udpPort),
            "profile=any"};
}

std::vector<std::string> discoveryFirewallArgumentList(unsigned discoveryPort) {
    return {"advfirewall",
            "firewall",
            "add",
            "rule",
            "name=Tessaro Discovery",
            "dir=in",
            "action=allow",
            "protocol=UDP",
            "localport=" + std::to_string(discoveryPort),
            "remoteip=localsubnet",
            "profile=any"};
}

}  // namespace beamlet
