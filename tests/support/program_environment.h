#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace beamlet::test {

// Ports nothing listens on right now (the program binds all interfaces, so look there).
quint16 freeTcpPort();
quint16 freeUdpPort();

// The environment of a built program started as a user would, kept in a sandbox: home and XDG
// folders below `home` (created), the given ports, and the route probe on a closed loopback
// port so that nothing leaves the machine.
QProcessEnvironment sandboxedProgramEnvironment(const QString& home, quint16 httpPort,
                                                quint16 udpPort);

}  // namespace beamlet::test
