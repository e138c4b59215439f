/*
 * Drives the real program as a child process: start() gives it a sandbox and free ports, command()
 * types into its console, and waitForOutput() watches the text it prints. Output gathers in one
 * growing buffer while the event loop runs, so the waits use QTest::qWaitFor, which keeps it
 * running.
 */
#include "peer_process.h"
#include "program_environment.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

namespace beamlet::test {

PeerProcess::PeerProcess() {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_stdout += m_process.readAllStandardOutput(); });
    // Errors and Qt's own warnings share the output, so a failing test shows them in order.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

PeerProcess::~PeerProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        // Waits for the end after the kill, so the program is normally gone before its home folder
        // is removed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PeerProcess::start(int timeoutMs) {
    m_httpPort = freeTcpPort();
    const quint16 udpPort = freeUdpPort();
    m_process.setProcessEnvironment(
        sandboxedProgramEnvironment(m_home.path(), m_httpPort, udpPort));
    m_process.setWorkingDirectory(m_home.path());
    m_process.start(QStringLiteral(BEAMLET_EXECUTABLE), {QStringLiteral("--headless")});
    if (!m_process.waitForStarted(timeoutMs)) return false;
    return waitForOutput(QStringLiteral("Server running on"), timeoutMs);
}

void PeerProcess::command(const QString& line) {
    m_process.write(line.toUtf8() + '\n');
}

// `from` counts characters of output(), not bytes. Passing the output's size before a command
// skips matches from earlier text.
bool PeerProcess::waitForOutput(const QString& text, int timeoutMs, qsizetype from) {
    const auto found = [&] { return output().indexOf(text, from) >= 0; };
    // The end of the program also ends the wait, so a crash at startup fails at once instead of
    // using up the timeout.
    const bool settled = QTest::qWaitFor(
        [&] { return found() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return settled && found();
}

bool PeerProcess::quit(int timeoutMs) {
    // A program that has already ended counts as a failure here, even if it exited with code 0.
    if (m_process.state() == QProcess::NotRunning) return false;
    command(QStringLiteral("quit"));
    if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

}  // namespace beamlet::test
