#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace beamlet::test {

// Runs the built program headless as a user would, sandboxed: HOME and the XDG folders in a
// temporary folder, free ports for HTTP and datagrams, and the route probe aimed at a closed
// loopback port so that nothing leaves this machine.
// Both modes start it with "--headless".
class ProgramRunner {
public:
    enum class Mode {
        Plain,     // standard error kept apart, see errors()
        Headless,  // driven through its console; standard error merged into the output, so a
                   // failing test shows errors and warnings in order
    };

    explicit ProgramRunner(Mode mode = Mode::Plain);
    ~ProgramRunner();  // kills the program if it still runs

    // Started through this command line, e.g. `ip netns exec NS`, before the program's own.
    void setLauncher(const QStringList& launcher) { m_launcher = launcher; }
    // Set in the program's environment over the sandbox's (ports included).
    void setEnvironment(const QString& name, const QString& value) { m_extra.insert(name, value); }

    // Starts the program and waits for "Server running on"; false if it did not come up.
    bool start(int timeoutMs = 20000);
    // Writes one command line to its standard input (headless).
    void command(const QString& line);
    // Waits until the output holds `text` after position `from` (default: anywhere).
    bool waitForOutput(const QString& text, int timeoutMs = 15000, qsizetype from = 0);
    // Ends it with the quit command (headless); true when it exited by itself with code 0.
    bool quit(int timeoutMs = 10000);
    // Sends SIGTERM and waits; true when the program ended by itself with exit code 0.
    bool terminate(int timeoutMs = 10000);
    // Ends it at once (SIGKILL): nothing of its own shutdown runs.
    void kill();

    QString output() const { return QString::fromUtf8(m_stdout); }
    QString errors() const { return QString::fromUtf8(m_stderr); }
    QString home() const { return m_home.path(); }
    QString receivedDir() const { return m_home.path() + QStringLiteral("/Downloads/Beamlet"); }
    quint16 httpPort() const { return m_httpPort; }
    quint16 udpPort() const { return m_udpPort; }
    // The address other peers on this machine reach it at.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_httpPort); }

private:
    bool waitForExit(int timeoutMs);

    const Mode m_mode;
    QTemporaryDir m_home;
    QProcess m_process;
    QStringList m_launcher;
    QProcessEnvironment m_extra;
    QByteArray m_stdout;
    QByteArray m_stderr;
    quint16 m_httpPort = 0;
    quint16 m_udpPort = 0;
};

}  // namespace beamlet::test
