// The built program on a desktop: it opens its window when there is a display, runs headless
// when there is none, and keeps one window per user: a second start brings the first window
// forward and ends, whatever the first copy left behind when it crashed.
#include "support/program_environment.h"
#include "support/x11_desk.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <csignal>

using namespace beamlet::test;

namespace {

const QString kShown = QStringLiteral("Window shown.");
const QString kServing = QStringLiteral("Server running on");

// One start of the built program, its output collected as it comes.
class Program {
public:
    Program(const QString& home, const QString& display, QStringList arguments = {}) {
        QProcessEnvironment env = sandboxedProgramEnvironment(home, freeTcpPort(), freeUdpPort());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display.isEmpty())
            env.remove(QStringLiteral("DISPLAY"));
        else
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += m_process.readAll(); });
        m_process.start(QStringLiteral(BEAMLET_EXECUTABLE), arguments);
    }
    ~Program() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool waitFor(const QString& text, int timeoutMs = 30000) {
        return QTest::qWaitFor([&] { return output().contains(text) || !running(); }, timeoutMs) &&
               output().contains(text);
    }
    // Waits for the end; true when it ended by itself with code 0.
    bool finishedCleanly(int timeoutMs = 15000) {
        if (!QTest::qWaitFor([&] { return !running(); }, timeoutMs)) return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace

class WindowProgramTest : public QObject {
    Q_OBJECT
    XvfbServer m_xvfb;
    X11Desk m_desk;

    QString display() const { return m_xvfb.display(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_xvfb.start(), "Xvfb did not start (scripts/setup installs it)");
        QVERIFY(m_desk.open(display().toLocal8Bit()));
    }

    void cleanup() { m_desk.clear(); }

    void withoutDisplayRunsHeadless() {
        QTemporaryDir home;
        Program program(home.path(), QString());
        QVERIFY2(program.waitFor(kServing), qPrintable(program.output()));
        QVERIFY2(program.output().contains(QStringLiteral("No display found: running headless")),
                 qPrintable(program.output()));
        program.signal(SIGTERM);
        QVERIFY(program.finishedCleanly());
    }

    void secondStartBringsTheFirstWindowForward() {
        QTemporaryDir home;
        Program first(home.path(), display());
        QVERIFY2(first.waitFor(kShown), qPrintable(first.output()));
        QVERIFY(first.waitFor(kServing));
        XWindowId window = 0;
        QTRY_VERIFY((window = m_desk.findTopLevel(QStringLiteral("Beamlet"))) != 0);
        QCOMPARE(m_desk.geometry(window), QRect(10, 10, 1280, 720));

        // Minimised, and another window has the focus.
        const XWindowId other = m_desk.addWindow({0, 0, 200, 200}, "editor", "Editor");
        m_desk.focus(other);
        m_desk.minimise(window);
        QTRY_VERIFY(!m_desk.isViewable(window));

        Program second(home.path(), display());
        QVERIFY2(second.finishedCleanly(), qPrintable(second.output()));
        QVERIFY2(!second.output().contains(kServing), qPrintable(second.output()));
        QTRY_VERIFY(m_desk.isViewable(window));
        QTRY_COMPARE(m_desk.focused(), window);

        // Headless copies are not guarded: one runs beside the window on ports of its own.
        Program headless(home.path(), display(), {QStringLiteral("--headless")});
        QVERIFY2(headless.waitFor(kServing), qPrintable(headless.output()));
        headless.signal(SIGTERM);
        QVERIFY(headless.finishedCleanly());

        // Closing the window ends the program.
        m_desk.requestClose(window);
        QVERIFY2(first.finishedCleanly(), qPrintable(first.output()));
        QVERIFY(first.output().trimmed().endsWith(QStringLiteral("Stopped.")));
    }

    void crashedCopyNeverBlocksTheNext() {
        QTemporaryDir home;
        {
            Program crashed(home.path(), display());
            QVERIFY2(crashed.waitFor(kShown), qPrintable(crashed.output()));
            crashed.signal(SIGKILL);
            QTRY_VERIFY(!crashed.running());
        }
        Program next(home.path(), display());
        QVERIFY2(next.waitFor(kShown), qPrintable(next.output()));
        next.signal(SIGTERM);
        QVERIFY(next.finishedCleanly());
    }

    // The guard is taken, but its holder has no window to bring forward yet.
    void firstCopyStillStartingLetsTheSecondEndQuietly() {
        QTemporaryDir home;
        const QByteArray lockPath = QFile::encodeName(home.path() + "/runtime/beamlet-window.lock");
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);

        Program second(home.path(), display());
        QVERIFY2(second.finishedCleanly(), qPrintable(second.output()));
        QVERIFY2(second.output().trimmed().isEmpty(), qPrintable(second.output()));
        ::close(lock);
    }
};

QTEST_GUILESS_MAIN(WindowProgramTest)
#include "tst_window_program.moc"
