/*
 * Finds unused ports and builds the environment that keeps a started program inside a test's own
 * folder. It begins with the test's own environment and then overrides or removes what would lead
 * to the user's real folders, network or display.
 */
#include "program_environment.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

namespace beamlet::test {

quint16 freeTcpPort() {
    QTcpServer probe;
    // Port 0 makes the system pick one. The probe closes on return, which leaves the port for the
    // program to bind; a result of 0 means none could be bound.
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, 0) ? probe.localPort() : 0;
}

QProcessEnvironment sandboxedProgramEnvironment(const QString& home, quint16 httpPort,
                                                quint16 udpPort) {
    // mkpath also makes the parents, so ".local" needs no entry of its own.
    for (const char* dir : {".config", ".local/share", ".cache", ".local/state", "runtime"})
        QDir(home).mkpath(QString::fromLatin1(dir));
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Inherited so that PATH and library settings still reach the program; the inserts below
    // replace values of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // Removed because inherited values could point at the user's real folders.
    env.remove(QStringLiteral("XDG_DOWNLOAD_DIR"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("BEAMLET_HTTP_PORT"), QString::number(httpPort));
    env.insert(QStringLiteral("BEAMLET_UDP_PORT"), QString::number(udpPort));
    env.insert(QStringLiteral("BEAMLET_ROUTE_PROBE"),
               QStringLiteral("127.0.0.1:%1").arg(freeTcpPort()));
    // No announcements on the machine's real network; the virtual LAN's tests switch it on.
    env.insert(QStringLiteral("BEAMLET_DISCOVERY"), QStringLiteral("off"));
    // Lets Qt start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace beamlet::test
