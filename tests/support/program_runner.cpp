#include "program_runner.h"
#include "program_environment.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

namespace beamlet::test {

ProgramRunner::ProgramRunner() {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_stdout += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process.readAllStandardError(); });
}

ProgramRunner::~ProgramRunner() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ProgramRunner::start(int timeoutMs) {
    m_httpPort = freeTcpPort();
    m_udpPort = freeUdpPort();
    m_process.setProcessEnvironment(
        sandboxedProgramEnvironment(m_home.path(), m_httpPort, m_udpPort));
    m_process.setWorkingDirectory(m_home.path());
    m_process.start(QStringLiteral(BEAMLET_EXECUTABLE), {QStringLiteral("--headless")});
    if (!m_process.waitForStarted(timeoutMs)) return false;
    return waitForOutput(QStringLiteral("Server running on"), timeoutMs);
}

bool ProgramRunner::waitForOutput(const QString& text, int timeoutMs) {
    return QTest::qWaitFor(
               [&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; },
               timeoutMs) &&
           output().contains(text);
}

bool ProgramRunner::terminate(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning) return false;
#ifdef Q_OS_WIN
    m_process.terminate();
#else
    ::kill(pid_t(m_process.processId()), SIGTERM);
#endif
    if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

}  // namespace beamlet::test
