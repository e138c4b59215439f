/*
 * Drives pairing from the side that asks: notifyConnection() reads the address, posts this
 * device's identity to the peer's /connect and lists the peer from its reply. Two real
 * EndpointServers cover the other side's consent; elsewhere a StubPeer gives the status, body or
 * silence that a test needs. After waiting for the call, the tests compare the device list, the
 * notices kept by the fake notifier and the raw requests kept by the stub.
 */
#include "client/peer_http_client.h"
#include "core/device_identity.h"
#include "core/pairing_requests.h"
#include "support/client_fakes.h"
#include "support/endpoint_server.h"
#include "support/program_environment.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace beamlet;
using namespace beamlet::test;
using namespace std::chrono_literals;

namespace {

// "name|ip|os" per connected device, readable when a comparison fails.
QStringList devicesOf(HomeScreenState& state) {
    QStringList lines;
    for (const DeviceRecord& device : state.devices().devices())
        lines.append(device.name + QLatin1Char('|') + device.ip + QLatin1Char('|') + device.os);
    return lines;
}

}  // namespace

// Pairing with a peer: what both sides record and what the user is told.
class PairingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The silent peer below uses up this limit on both attempts, so its row takes at least about
    // 0.8 s.
    void initTestCase() { capClientTimeoutsForTesting(400ms); }

    void pairsBothWays() {
        EndpointServer a, b;
        QVERIFY(a.start());
        QVERIFY(b.start());
        a.state().setMyDeviceName(QStringLiteral("Desk A"));
        b.state().setMyDeviceName(QStringLiteral("Desk B"));

        QCoro::waitFor(
            a.state().notifyConnection(QStringLiteral("BEAMLET://127.0.0.1:%1").arg(b.port())));

        // The name and system come from B's reply, the address from the text entered, without its
        // scheme.
        QCOMPARE(devicesOf(a.state()),
                 QStringList{QStringLiteral("Desk B|127.0.0.1:%1|%2").arg(b.port()).arg(osTag())});
        // Consent step: B's user allows A, which A's own connect did not need.
        QVERIFY(devicesOf(b.state()).isEmpty());
        b.state().pairingRequests()->allow(QStringLiteral("127.0.0.1:%1").arg(a.port()));
        // B can reach A back: it was told the loopback address and A's port.
        QCOMPARE(devicesOf(b.state()),
                 QStringList{QStringLiteral("Desk A|127.0.0.1:%1|%2").arg(a.port()).arg(osTag())});
        const QList<Notification>& shown = a.fakes.notifier->shown;
        // One notice for the attempt and one for its outcome; B's consent adds none on A's side.
        // The count has to be checked before the repeated pairings below add to the same list.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("Connecting to 127.0.0.1..."));
        QCOMPARE(shown[0].duration, 15s);
        QCOMPARE(shown[1].text, QStringLiteral("✅ Connected to Desk B (127.0.0.1)!"));
        QCOMPARE(shown[1].background, QRgb(0xFF2E7D32));
        QCOMPARE(shown[1].duration, 4s);

        // Pairing again, or through the bare host on another port, adds nothing.
        QCoro::waitFor(a.state().notifyConnection(QStringLiteral("127.0.0.1:%1").arg(b.port())));
        QCoro::waitFor(a.state().notifyConnection(QStringLiteral("127.0.0.2:%1").arg(b.port())));
        QCOMPARE(a.state().devices().devices().size(), 2);  // 127.0.0.2 is another host
        QCoro::waitFor(a.state().notifyConnection(QStringLiteral("127.0.0.2:%1").arg(b.port())));
        QCOMPARE(a.state().devices().devices().size(), 2);
    }

    void readsPeerIdentity_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("os");
        // How many requests the stub must have received by the end.
        QTest::addColumn<int>("attempts");

        QTest::newRow("full") << 200 << QByteArray(R"({"name":"Phone","os":"android"})") << "Phone"
                              << "android" << 1;
        QTest::newRow("no name") << 200 << QByteArray(R"({"os":"linux"})") << "Scanned Device"
                                 << "linux" << 1;
        // A JSON null counts as a missing member, so both fallbacks apply and nothing is rejected.
        QTest::newRow("nulls") << 200 << QByteArray(R"({"name":null,"os":null})")
                               << "Scanned Device"
                               << "unknown" << 1;
        // The status alone decides whether pairing succeeds; the body only supplies name and
        // system, so an unreadable one still gives a device.
        QTest::newRow("not json") << 200 << QByteArray("hello") << "Scanned Device"
                                  << "unknown" << 1;
        // The name is read before the system. The number ends the reading there, so "linux" is
        // never reached and the system stays "unknown", whereas a missing name lets it through.
        QTest::newRow("non-text name stops reading")
            << 200 << QByteArray(R"({"name":5,"os":"linux"})") << "Scanned Device"
            << "unknown" << 1;
        // A success other than 200 is kept, but tried once more at once.
        QTest::newRow("201 tried twice") << 201 << QByteArray(R"({"name":"Odd"})") << "Odd"
                                         << "unknown" << 2;
    }

    void readsPeerIdentity() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QFETCH(QString, os);
        QFETCH(int, attempts);

        EndpointServer a;
        StubPeer peer;
        peer.status = status;
        peer.replyBody = reply;
        QCoro::waitFor(a.state().notifyConnection(QStringLiteral("127.0.0.1:%1").arg(peer.port())));

        QCOMPARE(peer.requests.size(), attempts);
        // The first request is enough to look at, also in the row with two attempts.
        const StubRequest& request = peer.requests.first();
        QCOMPARE(request.target, QByteArray("/connect"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // Members in this order; the server was started on the way, so the port is known.
        QCOMPARE(request.body,
                 QStringLiteral(R"({"name":"Test Desk","ip":"127.0.0.1:%1","os":"%2"})")
                     .arg(a.state().port())
                     .arg(osTag())
                     .toUtf8());
        // The test never started the server itself; pairing did, because the address it announces
        // contains the server's port.
        QVERIFY(a.state().serverRunning());
        // The whole list is compared, so two attempts must still leave one device. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(
            a.state().devices().devices(),
            (QList<DeviceRecord>{{name, QStringLiteral("127.0.0.1:%1").arg(peer.port()), os}}));
    }

    // Each kind of failure has its own advice; all offer RETRY and stay until used.
    void failures_data() {
        QTest::addColumn<QString>("peerKind");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing listening")
            << "closed"
            << "⚠️ Cannot reach 127.0.0.1:%1. Ensure Beamlet is open on the target device.";
        QTest::newRow("never answers")
            << "silent"
            << "⚠️ Connection timed out (127.0.0.1). Ensure both devices are on the SAME Wi-Fi "
               "or "
               "Hotspot, and check Windows Firewall if connecting to PC.";
        // Only the beginning of the notice is compared, so whatever follows "Error" is left open.
        QTest::newRow("error status") << "500"
                                      << "⚠️ Connection failed (127.0.0.1): Error";
    }

    void failures() {
        QFETCH(QString, peerKind);
        QFETCH(QString, message);

        constexpr auto retryDelay = 100ms;  // half a second in the program
        EndpointServer a(
            [&](TestServices& fakes) { fakes.services.timings.pairingRetry = retryDelay; });
        QVERIFY(a.start());
        StubPeer peer;
        // The stub serves two rows: silent it never replies, otherwise it answers 500. The row
        // with a closed port does not reach it.
        peer.silent = peerKind == QLatin1String("silent");
        peer.status = 500;
        // A port without a listener refuses the connection at once, unlike the silent peer, which
        // has to time out; hence the two different pieces of advice.
        const quint16 port = peerKind == QLatin1String("closed") ? freeTcpPort() : peer.port();
        // The port is known only now. The check is needed because QString::arg() prints a warning
        // when the text has no place marker, as in two of the rows.
        if (message.contains(QLatin1String("%1"))) message = message.arg(port);

        StdoutCapture log;
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(a.state().notifyConnection(QStringLiteral("127.0.0.1:%1").arg(port)));

        // The notice about connecting comes before it, so the failure is the last one.
        const Notification& last = a.fakes.notifier->shown.last();
        QVERIFY2(last.text.startsWith(message), qPrintable(last.text));
        QCOMPARE(last.background, QRgb(0xFFE65100));
        QCOMPARE(last.duration, 8s);
        QCOMPARE(last.actionLabel, QStringLiteral("RETRY"));
        QVERIFY(last.persistent);
        QVERIFY(a.state().devices().devices().isEmpty());
        QVERIFY2(log.text().contains(QStringLiteral("Failed to notify connection: ")),
                 qPrintable(log.text()));
        // Two attempts, the second a while after a failed first (coarse timers may fire up to
        // 5% early).
        QVERIFY(clock.elapsed() >= retryDelay.count() * 95 / 100);
        // The closed port has no stub behind it to count attempts; there only the elapsed time
        // shows the retry.
        if (peerKind != QLatin1String("closed")) QCOMPARE(peer.requests.size(), 2);

        // RETRY tries the same peer again.
        peer.silent = false;
        peer.status = 200;
        peer.replyBody = R"({"name":"Back"})";
        // Still nobody listens on the closed port, so a further try could not succeed.
        if (peerKind == QLatin1String("closed")) return;
        // The action returns before the pairing has ended, so the device list is polled for the
        // result.
        last.action();
        QTRY_COMPARE(a.state().devices().devices().size(), 1);
        QCOMPARE(a.state().devices().devices().first().name, QStringLiteral("Back"));
    }

    void invalidAddressSendsNothing_data() {
        QTest::addColumn<QString>("text");
        // Each of these texts parses to an empty host, the sign of an unusable address.
        QTest::newRow("scheme only") << "BEAMLET://";
        QTest::newRow("blank") << "   ";
        QTest::newRow("ipv6 loopback") << "::1";
    }

    void invalidAddressSendsNothing() {
        QFETCH(QString, text);
        EndpointServer a;
        QCoro::waitFor(a.state().notifyConnection(text));
        // Comparing the full list shows that the notice about connecting did not appear either.
        QCOMPARE(a.fakes.notifier->texts(),
                 QStringList{QStringLiteral("⚠️ Invalid IP address or QR code.")});
        QVERIFY(!a.state().serverRunning());  // stopped before any step that needs it
    }

    void scanAsksForAddress() {
        EndpointServer a;
        StubPeer peer;
        auto prompts = std::make_shared<FakePrompts>();
        a.state().setPrompts(prompts);
        // No text has been set, so the prompt counts as closed: a cancelled scan is no error and
        // stays without a notice.
        QCoro::waitFor(a.state().handleScan());  // closed without text
        QVERIFY(a.fakes.notifier->shown.isEmpty());
        prompts->connectionText = QStringLiteral("127.0.0.1:%1").arg(peer.port());
        QCoro::waitFor(a.state().handleScan());
        // The entered text takes the normal pairing path, and the stub's reply puts it in the
        // list.
        QCOMPARE(a.state().devices().devices().size(), 1);
    }
};

QTEST_GUILESS_MAIN(PairingTest)
#include "tst_pairing.moc"
