/*
 * Pairs each argument list from firewallRuleArgumentLists with the netsh program name, converted
 * to Qt strings and in the same order; it only describes commands and starts none.
 */
#include "server/firewall.h"

#include "server/firewall_arguments.h"

namespace beamlet {

QList<FirewallCommand> firewallCommands(quint16 httpPort, quint16 udpPort) {
    QList<FirewallCommand> commands;
    for (const std::vector<std::string>& rule : firewallRuleArgumentLists(httpPort, udpPort)) {
        FirewallCommand command{QString::fromLatin1(kFirewallProgram), {}};
        for (const std::string& argument : rule)
            command.arguments.append(QString::fromStdString(argument));
        commands.append(command);
    }
    return commands;
}

}  // namespace beamlet
