// Remote control in the built program: commands from a paired device are carried out over HTTP
// and datagrams, datagrams from anyone else are dropped. Without a display the program drives a
// recording stand-in, which announces itself with one warning on first use: that line shows
// whether a command reached the input side.
#include "support/endpoint_client.h"
#include "support/program_runner.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

using namespace beamlet::test;

namespace {

const QString kInputUsed = QStringLiteral("Remote input is unavailable");

}  // namespace

class RemoteProgramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Never drive a real desktop from a test.
        qunsetenv("DISPLAY");
    }

    void pairedDeviceOnly() {
        ProgramRunner program;
        QVERIFY2(program.start(), qPrintable(program.output() + program.errors()));
        const QHostAddress target(QHostAddress::LocalHost);

        // A tap from a device that never paired: no effect and no answer.
        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        QCOMPARE(stranger.writeDatagram("CL", target, program.udpPort()), qint64(2));
        QTest::qWait(300);
        QVERIFY(!stranger.hasPendingDatagrams());
        QVERIFY2(!program.output().contains(kInputUsed), qPrintable(program.output()));

        // Pairing registers the address the request came from.
        HttpReply reply = httpRequest(program.httpPort(), "POST", "/connect",
                                      R"({"name":"Remote","os":"android"})");
        QCOMPARE(reply.status, 200);

        QUdpSocket phone;
        QVERIFY(phone.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QCOMPARE(phone.writeDatagram("CL", target, program.udpPort()), qint64(2));
        QVERIFY2(program.waitForOutput(kInputUsed), qPrintable(program.output()));
        QVERIFY(!stranger.hasPendingDatagrams());

        reply = httpRequest(program.httpPort(), "POST", "/mouse", R"({"action":"click"})");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        QCOMPARE(reply.body, QByteArray(R"({"status":"OK","text_input":false})"));

        QVERIFY2(program.terminate(), qPrintable(program.output() + program.errors()));
        QVERIFY2(!program.output().contains(QStringLiteral("Error")), qPrintable(program.output()));
    }
};

QTEST_GUILESS_MAIN(RemoteProgramTest)
#include "tst_remote_program.moc"
