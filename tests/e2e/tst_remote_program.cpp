// Remote control in the built program: commands from a paired device the user allowed are
// carried out over HTTP and datagrams, datagrams from anyone else are dropped. Without a display
// the program drives a recording stand-in, which announces itself with one warning on first use:
// that line shows whether a command reached the input side.
#include "support/program_runner.h"
#include "support/raw_http_client.h"
#include "support/x11_desk.h"
#include "support/xvfb_server.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace beamlet::test;

namespace {

const QString kInputUsed = QStringLiteral("Remote input is unavailable");

// The user's Allow for a device that asked to pair: typed once the request is shown, and
// confirmed before anything relies on it.
bool allowThroughConsole(ProgramRunner& program, const QString& name, const QString& address) {
    if (!program.waitForOutput(QStringLiteral("Pairing request: %1 (%2)").arg(name, address)))
        return false;
    program.command(QStringLiteral("allow ") + address);
    return program.waitForOutput(QStringLiteral("Allowed: %1 (%2)").arg(name, address));
}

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

        // Pairing registers the address the request came from, once the user allows it.
        HttpReply reply = httpRequest(program.httpPort(), "POST", "/connect",
                                      R"({"name":"Remote","os":"android"})");
        QCOMPARE(reply.status, 200);
        QVERIFY2(allowThroughConsole(program, "Remote", "127.0.0.1"),  // consent step
                 qPrintable(program.output()));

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

    // On an X display the program moves the real pointer, and a tap that lands on a text field
    // tells the phone to show its keyboard, at once and again a moment later.
    void drivesTheDisplay() {
        XvfbServer server;
        if (!server.start()) BEAMLET_SKIP_WITHOUT_X11("Xvfb is not available");
        X11Desk desk;
        if (!desk.open(server.display().toLocal8Bit()))
            BEAMLET_SKIP_WITHOUT_X11("no X11 client libraries");
        qputenv("DISPLAY", server.display().toLocal8Bit());
        ProgramRunner program;
        const bool started = program.start();
        qunsetenv("DISPLAY");
        QVERIFY2(started, qPrintable(program.output() + program.errors()));
        QCOMPARE(httpRequest(program.httpPort(), "POST", "/connect", R"({"name":"Remote"})").status,
                 200);
        QVERIFY2(allowThroughConsole(program, "Remote", "127.0.0.1"),  // consent step
                 qPrintable(program.output()));

        QUdpSocket phone;
        QVERIFY(phone.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const auto send = [&](const QByteArray& datagram) {
            return phone.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost),
                                       program.udpPort()) == datagram.size();
        };

        const auto viewer = desk.addWindow({0, 0, 300, 300}, "eog", "Eog");
        desk.addWindow({400, 0, 300, 300}, "page", "Firefox", true);
        desk.focus(viewer);
        desk.movePointer(100, 100);
        QVERIFY(send("M,20,10"));
        QTRY_VERIFY(desk.pointer().x() > 100 && desk.pointer().y() > 100);

        QVERIFY(send("CL"));
        QTest::qWait(300);
        QVERIFY(!phone.hasPendingDatagrams());

        desk.movePointer(500, 100);
        QVERIFY(send("CL"));
        QStringList notices;
        QTRY_COMPARE_WITH_TIMEOUT(
            [&] {
                while (phone.hasPendingDatagrams())
                    notices << QString::fromUtf8(phone.receiveDatagram().data());
                return notices.size();
            }(),
            2, 3000);
        QCOMPARE(notices, QStringList({"KEYBOARD_SHOW", "KEYBOARD_SHOW"}));

        const HttpReply reply =
            httpRequest(program.httpPort(), "POST", "/mouse", R"({"action":"click"})");
        QCOMPARE(reply.body, QByteArray(R"({"status":"OK","text_input":true})"));
        QVERIFY2(program.terminate(), qPrintable(program.output() + program.errors()));
        QVERIFY2(!program.output().contains(kInputUsed), qPrintable(program.output()));
    }

    // A stranger that asked to pair is refused until the user allows it, then served. Its
    // datagrams are followed by a paired phone's, which the channel handles after them: once the
    // phone's move shows, the stranger's has been dropped.
    void strangerServedOnceAllowed() {
        XvfbServer server;
        if (!server.start()) QSKIP("Xvfb is not available");
        X11Desk desk;
        if (!desk.open(server.display().toLocal8Bit())) QSKIP("no X11 client libraries");
        qputenv("DISPLAY", server.display().toLocal8Bit());
        ProgramRunner program;
        const bool started = program.start();
        qunsetenv("DISPLAY");
        QVERIFY2(started, qPrintable(program.output() + program.errors()));
        const quint16 port = program.httpPort();
        QCOMPARE(httpRequest(port, "POST", "/connect", R"({"name":"Phone"})").status, 200);
        QVERIFY2(allowThroughConsole(program, "Phone", "127.0.0.1"), qPrintable(program.output()));

        const QString strangerAddress = QStringLiteral("127.0.0.20");
        QCOMPARE(
            httpRequest(port, "POST", "/connect", R"({"name":"Stranger"})", {}, strangerAddress)
                .status,
            200);
        QVERIFY2(program.waitForOutput(QStringLiteral("Pairing request: Stranger (127.0.0.20)")),
                 qPrintable(program.output()));

        QUdpSocket phone, stranger;
        QVERIFY(phone.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QVERIFY(stranger.bind(QHostAddress(strangerAddress), 0));
        const auto send = [&](QUdpSocket& from, const QByteArray& datagram) {
            return from.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost),
                                      program.udpPort()) == datagram.size();
        };
        desk.movePointer(100, 100);
        QVERIFY(send(stranger, "M,30,0"));
        QVERIFY(send(phone, "M,0,10"));
        QTRY_VERIFY(desk.pointer().y() > 100);
        QCOMPARE(desk.pointer().x(), 100);
        HttpReply reply = httpRequest(port, "POST", "/mouse", R"({"action":"move","dx":30,"dy":0})",
                                      {}, strangerAddress);
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.text(), QStringLiteral("Forbidden"));
        QCOMPARE(desk.pointer().x(), 100);

        QVERIFY2(allowThroughConsole(program, "Stranger", strangerAddress),
                 qPrintable(program.output()));
        QVERIFY(send(stranger, "M,30,0"));
        QTRY_VERIFY(desk.pointer().x() > 100);
        const int x = desk.pointer().x();
        reply = httpRequest(port, "POST", "/mouse", R"({"action":"move","dx":30,"dy":0})", {},
                            strangerAddress);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QStringLiteral("OK"));
        QTRY_VERIFY(desk.pointer().x() > x);
        QVERIFY2(program.terminate(), qPrintable(program.output() + program.errors()));
    }
};

QTEST_GUILESS_MAIN(RemoteProgramTest)
#include "tst_remote_program.moc"
