#include "program_runner.h"
#include "program_environment.h"

#include <QTest>

#include <csignal>

namespace beamlet::test {

ProgramRunner::ProgramRunner(Mode mode) : m_mode(mode) {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_stdout += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process.readAllStandardError(); });
    if (m_mode == Mode::Headless) m_process.setProcessChannelMode(QProcess::MergedChannels);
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

void ProgramRunner::command(const QString& line) {
    m_process.write(line.toUtf8() + '\n');
}

bool ProgramRunner::waitForOutput(const QString& text, int timeoutMs, qsizetype from) {
    const auto found = [&] { return output().indexOf(text, from) >= 0; };
    const bool settled = QTest::qWaitFor(
        [&] { return found() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return settled && found();
}

bool ProgramRunner::quit(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning) return false;
    command(QStringLiteral("quit"));
    return waitForExit(timeoutMs);
}

bool ProgramRunner::terminate(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning) return false;
#ifdef Q_OS_WIN
    m_process.terminate();
#else
    ::kill(pid_t(m_process.processId()), SIGTERM);
#endif
    return waitForExit(timeoutMs);
}

bool ProgramRunner::waitForExit(int timeoutMs) {
    if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

}  // namespace beamlet::test
