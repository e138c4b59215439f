// Brightness: the worker fed one line per change, the one-shot fallback, the debounce and the
// busy/pending collapse, against a fake shell on PATH that records what it is asked to run.

#include "remote/brightness_commands.h"
#include "remote/mouse_controller.h"
#include "support/remote_fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;
using beamlet::test::RemoteFixture;

namespace {

// Stands in for "sh": "-s" is the worker (FAKE_WORKER_EXITS makes it quit at once), "-c" with the
// query prints FAKE_QUERY_OUTPUT and exits FAKE_QUERY_EXIT, "-c" with anything else is a one-shot
// set that takes FAKE_SET_SECONDS.
constexpr const char* kFakeShell = R"(#!/bin/sh
log="$FAKE_BRIGHTNESS_LOG"
case "$1" in
-s)
    echo "worker started" >> "$log"
    [ -n "$FAKE_WORKER_EXITS" ] && exit 0
    while IFS= read -r line; do echo "worker: $line" >> "$log"; done
    ;;
-c)
    case "$2" in
    *"brightnessctl -m"*)
        echo "query" >> "$log"
        printf "$FAKE_QUERY_OUTPUT"
        exit "${FAKE_QUERY_EXIT:-0}"
        ;;
    *)
        echo "once: $2" >> "$log"
        [ -n "$FAKE_SET_SECONDS" ] && /bin/sleep "$FAKE_SET_SECONDS"
        ;;
    esac
    ;;
esac
)";

// The text the program itself builds for a level, so expected log lines follow the real command.
// The worker gets it as a line on standard input and the one-shot as the argument after -c, which
// is why the same value is compared after both log prefixes.
QString set(int level) {
    return shellBrightnessCommands().setCommand(level);
}

}  // namespace

// Each test drives a controller whose child processes are the fake shell, then judges it by the
// log that shell appends to and by the controller's own state. The processes run beside the test,
// so a line the shell has yet to write is polled for with the QTRY_ macros.
class BrightnessTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Set anew by init() for each test and data row, and handed to the shell through
    // FAKE_BRIGHTNESS_LOG.
    QString m_log;
    std::unique_ptr<MouseController> m_mc;

    // A controller whose brightness runs through `commands`.
    void makeController(BrightnessCommands commands) {
        RemoteFixture fixture;
        fixture.parts.brightness = std::move(commands);
        m_mc = fixture.makeController();
    }

    // A log that does not exist yet reads as an empty list, so callers can poll before the shell
    // has run. Skipping empty parts drops the piece after the final line end.
    QStringList log() const {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The prefix is cut off, so for a bare marker such as "worker started" what remains is empty
    // strings, of which just the number is useful.
    QStringList logLines(const QString& prefix) const {
        QStringList out;
        for (const QString& line : log())
            if (line.startsWith(prefix)) out << line.mid(prefix.size());
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile shell(m_dir.filePath(QStringLiteral("sh")));
        QVERIFY(shell.open(QIODevice::WriteOnly));
        shell.write(kFakeShell);
        // The script must be closed before it is run: closing flushes it, and Linux refuses to
        // execute a file that is open for writing.
        shell.close();
        QVERIFY(shell.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner));
        // With this folder first, a lookup of "sh" finds the fake. The script names /bin/sh and
        // /bin/sleep by full path, so it does not start itself.
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    void init() {
        // Each row of a data-driven test gets its own log. A test without rows has a null tag,
        // which adds nothing to the name.
        m_log = m_dir.filePath(QStringLiteral("log-%1").arg(QTest::currentTestFunction()) +
                               QTest::currentDataTag());
        QFile::remove(m_log);
        qputenv("FAKE_BRIGHTNESS_LOG", m_log.toLocal8Bit());
        // Child processes inherit this process's environment, so a value set by one test would
        // otherwise steer the shell in the next.
        for (const char* name :
             {"FAKE_WORKER_EXITS", "FAKE_QUERY_OUTPUT", "FAKE_QUERY_EXIT", "FAKE_SET_SECONDS"})
            qunsetenv(name);
        makeController(shellBrightnessCommands());
    }

    void cleanup() { m_mc.reset(); }

    void commandLines() {
        // Just the built strings are compared and nothing is run, so the PowerShell lines can be
        // checked on a system without PowerShell.
        const BrightnessCommands ps =
            powershellBrightnessCommands(QStringLiteral(R"(C:\Windows\system32)"));
        const QStringList base{"-NoProfile", "-WindowStyle", "Hidden", "-Command"};
        // By its full path: a powershell.exe in the program's or the current folder must not run.
        QCOMPARE(ps.program,
                 QStringLiteral(R"(C:\Windows\system32\WindowsPowerShell\v1.0\powershell.exe)"));
        // Without a system folder there is no full path to give, so the program is empty rather
        // than a bare name left to the search path.
        QCOMPARE(powershellBrightnessCommands(QString()).program, QString());
        QCOMPARE(ps.queryArguments,
                 base + QStringList{"(Get-CimInstance -Namespace root/WMI -ClassName "
                                    "WmiMonitorBrightness).CurrentBrightness"});
        // A lone "-" after -Command makes PowerShell read its commands from standard input, which
        // is how a worker can be fed line by line.
        QCOMPARE(ps.workerArguments, base + QStringList{"-"});
        QCOMPARE(ps.setArguments(55),
                 base + QStringList{"(Get-WmiObject -Namespace root/wmi -Class "
                                    "WmiMonitorBrightnessMethods).WmiSetBrightness(1, 55)"});

        // The gamma fallback never goes below 10 %, so the screen cannot go black.
        QVERIFY(set(55).startsWith("brightnessctl -q set 55% "));
        QVERIFY(set(55).contains("--brightness 0.55;"));
        QVERIFY(set(0).contains("--brightness 0.10;"));
        QVERIFY(set(100).contains("--brightness 1.00;"));
    }

    void startupQuery_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("brightness");
        // The doubled backslash reaches the script as two characters, and its printf turns them
        // into the line end.
        QTest::newRow("answer with a line end") << QByteArray("73\\n") << QByteArray("0") << 73;
        QTest::newRow("above 100 clamps") << QByteArray("150") << QByteArray("0") << 100;
        QTest::newRow("empty answer") << QByteArray("") << QByteArray("0") << 50;
        QTest::newRow("failing query") << QByteArray("73") << QByteArray("1") << 50;
        // Two lines do not make one number, so the level stays at the starting 50 instead of
        // taking either monitor's value.
        QTest::newRow("two monitors") << QByteArray("40\\n60\\n") << QByteArray("0") << 50;
    }

    void startupQuery() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, exitCode);
        QFETCH(int, brightness);
        qputenv("FAKE_QUERY_OUTPUT", output);
        qputenv("FAKE_QUERY_EXIT", exitCode);
        m_mc->initBrightness();
        QTRY_VERIFY(log().contains("query"));
        QTRY_VERIFY(m_mc->brightnessWorkerRunning());
        // A row that expects 50 looks the same before and after the query, since 50 is also the
        // starting level. The fixed wait that follows gives a wrong update time to show.
        if (brightness != 50) QTRY_COMPARE(m_mc->currentBrightness(), brightness);
        QTest::qWait(200);
        QCOMPARE(m_mc->currentBrightness(), brightness);
    }

    void workerTakesOneLinePerBurst() {
        m_mc->initBrightness();
        QTRY_VERIFY(log().contains("worker started"));
        m_mc->brightnessUp();
        m_mc->brightnessUp();
        m_mc->brightnessUp();
        // The level changes at once, 50 + 3 * 10 = 80, while the debounce holds back the command,
        // so the worker sees one line for 80 and none for 60 or 70.
        QCOMPARE(m_mc->currentBrightness(), 80);
        QTRY_COMPARE(logLines("worker: "), QStringList{set(80)});
        m_mc->setBrightness(130);
        // Waiting for this line keeps the next change out of the same burst, which would merge 130
        // and -5 into one command. They reach the worker clamped, as 100 and 0.
        QTRY_COMPARE(logLines("worker: ").size(), 2);
        m_mc->setBrightness(-5);
        QTRY_COMPARE(logLines("worker: ").size(), 3);
        QTest::qWait(100);
        QCOMPARE(logLines("worker: "), QStringList({set(80), set(100), set(0)}));
        QCOMPARE(logLines("worker started").size(), 1);
        QVERIFY(logLines("once: ").isEmpty());
    }

    void withoutWorkerAOneShotRunsAndChangesCollapse() {
        qputenv("FAKE_WORKER_EXITS", "1");
        qputenv("FAKE_SET_SECONDS", "1");
        m_mc->initBrightness();
        QTRY_VERIFY(log().contains("worker started"));
        // This is also true before the worker has started, so its log line has to be awaited
        // first.
        QTRY_VERIFY(!m_mc->brightnessWorkerRunning());

        m_mc->setBrightness(30);
        QTRY_COMPARE(logLines("once: "), QStringList{set(30)});
        QVERIFY(m_mc->brightnessBusy());
        // The change also started a new worker (which quits again here).
        QTRY_COMPARE(logLines("worker started").size(), 2);
        QTRY_VERIFY(!m_mc->brightnessWorkerRunning());

        m_mc->setBrightness(40);
        // The set for 30 is still sleeping its second, so 40 is held as pending and 60 then
        // overwrites it. The log therefore goes from 30 straight to 60.
        QTRY_COMPARE(m_mc->pendingBrightness(), std::optional<int>(40));
        QTRY_VERIFY(!m_mc->brightnessWorkerRunning());
        m_mc->setBrightness(60);
        QTRY_COMPARE(m_mc->pendingBrightness(), std::optional<int>(60));

        QTRY_COMPARE_WITH_TIMEOUT(logLines("once: "), QStringList({set(30), set(60)}), 5000);
        // The 60 has moved from pending to running, so the controller is still busy while nothing
        // is pending.
        QVERIFY(m_mc->brightnessBusy());
        QVERIFY(!m_mc->pendingBrightness());
        QTRY_VERIFY_WITH_TIMEOUT(!m_mc->brightnessBusy(), 5000);
        QCOMPARE(logLines("once: "), QStringList({set(30), set(60)}));
    }

    void missingProgramChangesNothingAndRecovers() {
        // A shell that is not on the search path yet.
        BrightnessCommands late = shellBrightnessCommands();
        // The name must match nothing on PATH at this point, so that both the worker and the
        // one-shot fail to start. The level itself is still expected to follow the change.
        late.program = QStringLiteral("beamlet-late-shell");
        const QString latePath = m_dir.filePath(late.program);
        QFile::remove(latePath);
        makeController(late);
        m_mc->initBrightness();
        m_mc->setBrightness(20);
        QTest::qWait(100);
        QCOMPARE(m_mc->currentBrightness(), 20);
        QVERIFY(!m_mc->brightnessBusy());
        QVERIFY(!m_mc->brightnessWorkerRunning());
        QVERIFY(log().isEmpty());

        // Once the program is there, the next change starts a worker for the ones after it.
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("sh")), latePath));
        // No worker is running when this change is made, so it goes out as a one-shot. The next
        // change waits until that is done and the new worker has logged its start, and then
        // travels through the worker.
        m_mc->setBrightness(25);
        QTRY_COMPARE(logLines("once: "), QStringList{set(25)});
        QTRY_VERIFY(log().contains("worker started"));
        QTRY_VERIFY(!m_mc->brightnessBusy());
        m_mc->setBrightness(35);
        QTRY_COMPARE(logLines("worker: "), QStringList{set(35)});
    }
};

QTEST_GUILESS_MAIN(BrightnessTest)
#include "tst_brightness.moc"
