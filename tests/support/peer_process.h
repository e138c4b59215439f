#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace beamlet::test {

// The built program run headless and driven through its console, sandboxed like a user's
// copy: its own home, free loopback-reachable ports, the route probe aimed at a closed
// loopback port.
class PeerProcess {
public:
    PeerProcess();
    ~PeerProcess();  // kills the program if it still runs

    // Starts it and waits for "Server running on"; false if it did not come up.
    bool start(int timeoutMs = 20000);
    // Writes one command line to its standard input.
    void command(const QString& line);
    // Waits until the output holds `text` after position `from` (default: anywhere).
    bool waitForOutput(const QString& text, int timeoutMs = 15000, qsizetype from = 0);
    // Ends it with the quit command; true when it exited by itself with code 0.
    bool quit(int timeoutMs = 10000);

    QString output() const { return QString::fromUtf8(m_stdout); }
    QString home() const { return m_home.path(); }
    QString receivedDir() const { return m_home.path() + QStringLiteral("/Downloads/Beamlet"); }
    quint16 httpPort() const { return m_httpPort; }
    // The address other peers on this machine reach it at.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_httpPort); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_stdout;
    quint16 m_httpPort = 0;
};

}  // namespace beamlet::test
