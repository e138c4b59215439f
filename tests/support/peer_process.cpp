#include "peer_process.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

namespace beamlet::test {

namespace {

quint16 freeTcpPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, 0) ? probe.localPort() : 0;
}

}  // namespace

PeerProcess::PeerProcess() {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_stdout += m_process.readAllStandardOutput(); });
    // Errors and Qt's own warnings share the output, so a failing test shows them in order.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

PeerProcess::~PeerProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PeerProcess::start(int timeoutMs) {
    m_httpPort = freeTcpPort();
    const quint16 udpPort = freeUdpPort();
    const quint16 closedPort = freeTcpPort();
    const QString home = m_home.path();
    for (const char* dir : {".config", ".local/share", ".cache", ".local/state", "runtime"})
        QDir(home).mkpath(QString::fromLatin1(dir));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.remove(QStringLiteral("XDG_DOWNLOAD_DIR"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("BEAMLET_HTTP_PORT"), QString::number(m_httpPort));
    env.insert(QStringLiteral("BEAMLET_UDP_PORT"), QString::number(udpPort));
    env.insert(QStringLiteral("BEAMLET_ROUTE_PROBE"),
               QStringLiteral("127.0.0.1:%1").arg(closedPort));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(home);
    m_process.start(QStringLiteral(BEAMLET_EXECUTABLE), {QStringLiteral("--headless")});
    if (!m_process.waitForStarted(timeoutMs)) return false;
    return waitForOutput(QStringLiteral("Server running on"), timeoutMs);
}

void PeerProcess::command(const QString& line) {
    m_process.write(line.toUtf8() + '\n');
}

bool PeerProcess::waitForOutput(const QString& text, int timeoutMs, qsizetype from) {
    const auto found = [&] { return output().indexOf(text, from) >= 0; };
    const bool settled = QTest::qWaitFor(
        [&] { return found() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return settled && found();
}

bool PeerProcess::quit(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning) return false;
    command(QStringLiteral("quit"));
    if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

}  // namespace beamlet::test
