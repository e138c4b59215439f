#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace beamlet::test {

// Runs the built program headless as a user would, sandboxed: HOME and the XDG folders in a
// temporary folder, free ports for HTTP and datagrams, and the route probe aimed at a closed
// loopback port so that nothing leaves this machine.
class ProgramRunner {
public:
    ProgramRunner();
    ~ProgramRunner();  // kills the program if it still runs

    // Starts the program and waits for "Server running on"; false if it did not come up.
    bool start(int timeoutMs = 20000);
    // Sends SIGTERM and waits; true when the program ended by itself with exit code 0.
    bool terminate(int timeoutMs = 10000);

    bool waitForOutput(const QString& text, int timeoutMs = 10000);
    QString output() const { return QString::fromUtf8(m_stdout); }
    QString errors() const { return QString::fromUtf8(m_stderr); }
    QString home() const { return m_home.path(); }
    quint16 httpPort() const { return m_httpPort; }
    quint16 udpPort() const { return m_udpPort; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
    quint16 m_httpPort = 0;
    quint16 m_udpPort = 0;
};

}  // namespace beamlet::test
