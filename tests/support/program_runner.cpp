/*
 * Runs the built program as a child process that can be started repeatedly, through a launcher
 * command if one is set, and with extra environment values. Output from successive runs gathers in
 * the same buffers, so start() looks for its ready line past the text already there. quit() and
 * terminate() both end in waitForExit(), which accepts a normal exit with code 0, while kill()
 * just makes sure the process is gone.
 */
#include "program_runner.h"
#include "program_environment.h"

#include <QTest>

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace beamlet::test {

ProgramRunner::ProgramRunner(Mode mode) : m_mode(mode) {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_stdout += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process.readAllStandardError(); });
    // With merged channels the error text arrives as standard output, so it lands in m_stdout and
    // m_stderr stays empty.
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
    QProcessEnvironment environment =
        sandboxedProgramEnvironment(m_home.path(), m_httpPort, m_udpPort);
    // Inserted last, so the extra values win over the sandbox's own.
    environment.insert(m_extra);
    // Read back because the extra values may have replaced the ports: with BEAMLET_HTTP_PORT set
    // to 8080 there, m_httpPort becomes 8080. Text that is not a number gives 0.
    m_httpPort = quint16(environment.value(QStringLiteral("BEAMLET_HTTP_PORT")).toUInt());
    m_udpPort = quint16(environment.value(QStringLiteral("BEAMLET_UDP_PORT")).toUInt());
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_home.path());
#ifdef Q_OS_LINUX
    // Gone with the test even when the test is killed: a program left running in a network
    // namespace would keep that namespace alive.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    // A second start waits for its own line, not the first run's.
    const qsizetype from = output().size();
    // The first word is what gets run and the rest are its arguments. A launcher of "ip netns exec
    // a" runs "ip" with the program's path further along; an empty launcher runs the program
    // directly.
    QStringList command = m_launcher;
    command << QStringLiteral(BEAMLET_EXECUTABLE) << QStringLiteral("--headless");
    m_process.start(command.takeFirst(), command);
    if (!m_process.waitForStarted(timeoutMs)) return false;
    return waitForOutput(QStringLiteral("Server running on"), timeoutMs, from);
}

void ProgramRunner::command(const QString& line) {
    m_process.write(line.toUtf8() + '\n');
}

bool ProgramRunner::waitForOutput(const QString& text, int timeoutMs, qsizetype from) {
    const auto found = [&] { return output().indexOf(text, from) >= 0; };
    // Stops early when the program ends, and the final look at the output then decides the result.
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
    // A program that simply dies from SIGTERM counts as crashed, so true means it caught the
    // signal and exited with code 0 itself.
    return waitForExit(timeoutMs);
}

void ProgramRunner::kill() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    // Waits for the end so that a following start() does not meet a process still running.
    m_process.waitForFinished(5000);
}

bool ProgramRunner::waitForExit(int timeoutMs) {
    if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    // The exit code means something after a normal exit alone, so the status is checked first.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

}  // namespace beamlet::test
