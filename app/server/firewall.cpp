#include "server/firewall.h"

#include "server/firewall_arguments.h"

namespace beamlet {

FirewallCommand firewallCommand(quint16 httpPort, quint16 udpPort) {
    FirewallCommand command{QString::fromLatin1(kFirewallProgram), {}};
    for (const std::string& argument : firewallArgumentList(httpPort, udpPort))
        command.arguments.append(QString::fromStdString(argument));
    return command;
}

}  // namespace beamlet
