/*
 * Starts the built executable as a child process and follows it from its first output to its exit,
 * once per signal. The output is polled until the program announces itself, a TCP client tries the
 * announced port, then the signal is sent and the exit and the last line are checked. Output piles
 * up in one string because each read returns only what is new.
 */
#include "support/temp_home.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

// The built program as a user starts it: it announces itself on standard output, serves, and
// stops cleanly on Ctrl+C or a termination request.
class HeadlessTest : public QObject {
    Q_OBJECT
    beamlet::test::TempHome m_home;

private Q_SLOTS:
    void startsAnnouncesAndStops_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("termination request") << int(SIGTERM);
    }

    void startsAnnouncesAndStops() {
        QFETCH(int, signal);

        quint16 closedPort = 0;
        {
            // Port 0 lets the system pick a free port. Leaving the block closes the server, which
            // leaves a port number on which this test no longer listens.
            QTcpServer placeholder;
            QVERIFY(placeholder.listen(QHostAddress::LocalHost, 0));
            closedPort = placeholder.serverPort();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With 0 requested, the real port is known only from the program's output, where it is
        // read below.
        env.insert(QStringLiteral("BEAMLET_HTTP_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("BEAMLET_UDP_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("BEAMLET_ROUTE_PROBE"),
                   QStringLiteral("127.0.0.1:%1").arg(closedPort));
        env.insert(QStringLiteral("BEAMLET_DISCOVERY"), QStringLiteral("off"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the program picks offscreen itself

        QProcess program;
        program.setProcessEnvironment(env);
        // Keeps messages on standard error out of the text whose last line is checked.
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(BEAMLET_EXECUTABLE), {QStringLiteral("--headless")});
        QVERIFY(program.waitForStarted());

        // Read through the pipe: lines must arrive as they are written, not at exit.
        QString output;
        const QRegularExpression announced(
            QStringLiteral("Connection link: (\\S+)|No network "
                           "address is available"));
        // The comma expression runs at each poll: it first adds the new output, then searches all
        // of it, so a line split between reads is still found.
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(program.readAllStandardOutput()),
                                  announced.match(output).hasMatch()),
                                 10000);

        const QRegularExpressionMatch running =
            QRegularExpression(QStringLiteral("Server running on ([0-9.]+):(\\d+)")).match(output);
        QVERIFY2(running.hasMatch(), qPrintable(output));
        const quint16 port = running.captured(2).toUShort();
        QVERIFY(port != 0);

        const QRegularExpressionMatch link = announced.match(output);
        // Empty when the other alternative matched: without a network address there is no link to
        // check.
        if (!link.captured(1).isEmpty()) {
            // The code may come in a later read than the link.
            (void)QTest::qWaitFor(
                [&] {
                    output += QString::fromUtf8(program.readAllStandardOutput());
                    return output.contains(QStringLiteral("█"));
                },
                10000);
            QCOMPARE(link.captured(1),
                     QStringLiteral("BEAMLET://%1:%2").arg(running.captured(1)).arg(port));
            QVERIFY2(output.contains(QStringLiteral("█")), "QR code drawn after the link");
        }

        QTcpSocket client;
        // Goes over loopback, although the announced address may be a different one.
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(3000));
        client.abort();

        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        // A process killed by an unhandled signal counts as CrashExit, so a normal exit with code
        // 0 shows that the program caught the signal and shut down by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Picks up what was written between the last poll and the exit, the closing line included.
        output += QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(output.trimmed().endsWith(QStringLiteral("Stopped.")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(HeadlessTest)
#include "tst_headless.moc"
