/*
 * Runs whole devices inside the test process and checks what a chat message or a copied text sets
 * off: requests, writes to the other clipboard, history lines and notices. Tests of both
 * directions pair two EndpointServers; the others send to a StubPeer, which keeps the raw
 * requests. Clipboard, notifier and prompts are fakes that the test fills beforehand and reads
 * afterwards. QCoro::waitFor runs the event loop until the action has ended, so the checks after
 * it see its outcome.
 */
#include "client/peer_http_client.h"
#include "core/pairing_requests.h"
#include "history/history_list.h"
#include "support/client_fakes.h"
#include "support/endpoint_server.h"
#include "support/program_environment.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

using namespace beamlet;
using namespace beamlet::test;
using namespace std::chrono_literals;

namespace {

// Two real peers, paired A→B, so each lists the other.
struct PairedPeers {
    EndpointServer a, b;
    // Starts both servers first, because their ports are part of the addresses exchanged, and sets
    // the names before they are sent. It returns a bool for the caller's QVERIFY, since that macro
    // leaves its function with a plain return and so does not fit one with a result.
    bool pair() {
        if (!a.start() || !b.start()) return false;
        a.state().setMyDeviceName(QStringLiteral("Desk A"));
        b.state().setMyDeviceName(QStringLiteral("Desk B"));
        QCoro::waitFor(a.state().notifyConnection(QStringLiteral("127.0.0.1:%1").arg(b.port())));
        // B's user allows A's pairing.
        b.state().pairingRequests()->allow(QStringLiteral("127.0.0.1:%1").arg(a.port()));
        // Exactly one entry on each side: a second entry for the same peer would make the tests
        // that count writes and requests fail.
        return a.state().devices().devices().size() == 1 &&
               b.state().devices().devices().size() == 1;
    }
    InMemoryClipboard& clipboardA() { return *a.fakes.clipboard; }
    InMemoryClipboard& clipboardB() { return *b.fakes.clipboard; }
};

}  // namespace

// Chat messages and the clipboard watch between two peers.
class MessagingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so that an attempt on an unreachable peer cannot hold up
    // the run for long.
    void initTestCase() { capClientTimeoutsForTesting(1s); }

    void sendsMessagesAndLogsFailures() {
        PairedPeers peers;
        QVERIFY(peers.pair());
        auto prompts = std::make_shared<FakePrompts>();
        peers.a.state().setPrompts(prompts);
        // The outer spaces would reveal trimming, and the letters outside ASCII a wrong encoding.
        prompts->message = QStringLiteral("  hello ünïcode ");
        // The dead port comes first, so B's receiving the message proves that sending goes on
        // after a failure.
        const QStringList targets{QStringLiteral("127.0.0.1:%1").arg(freeTcpPort()),
                                  peers.a.state().connectedAddresses().first()};

        // Created only now, so that lines logged while pairing are not in the count below.
        StdoutCapture log;
        QCoro::waitFor(peers.a.state().sendText(targets));

        // Sent untrimmed, the failing target only logged.
        QCOMPARE(peers.b.state().history()->entries().first(),
                 QStringLiteral("💬 Desk A:   hello ünïcode "));
        QCOMPARE(log.text().count(QStringLiteral("Error sending text: ")), 1);
        QCOMPARE(peers.a.fakes.notifier->lastText(), QStringLiteral("Message sent!"));
    }

    void emptyOrCancelledMessageSendsNothing() {
        EndpointServer a;
        StubPeer peer;
        auto prompts = std::make_shared<FakePrompts>();
        a.state().setPrompts(prompts);
        const QStringList targets{QStringLiteral("127.0.0.1:%1").arg(peer.port())};
        QCoro::waitFor(a.state().sendText(targets));  // cancelled
        // An answered prompt with empty text, unlike the unanswered one before it.
        prompts->message = QString();
        QCoro::waitFor(a.state().sendText(targets));
        QCoro::waitFor(a.state().sendText({}));
        // One check for all three calls: cancelled, empty and without targets. None may send a
        // request or show a notice.
        QVERIFY(peer.requests.isEmpty());
        QVERIFY(a.fakes.notifier->shown.isEmpty());
    }

    // Copying on A reaches B once and never comes back to A.
    void clipboardSyncsWithoutEcho() {
        PairedPeers peers;
        QVERIFY(peers.pair());

        peers.clipboardA().text = QStringLiteral("from A");
        // Runs a single round of the watch by hand, so the test does not depend on the timer.
        QCoro::waitFor(peers.a.state().runClipboardCheck());
        // The list holds each text the program wrote, so comparing it whole also proves that there
        // was only one write.
        QCOMPARE(peers.clipboardB().written, QStringList{QStringLiteral("from A")});
        // Each side records its own part: A sent it, B received it.
        QCOMPARE(peers.a.state().history()->entries(),
                 QStringList{QStringLiteral("📋 Synced Clipboard: from A")});
        QCOMPARE(peers.b.state().history()->entries(),
                 QStringList{QStringLiteral("📋 Synced Clipboard from Desk A: from A")});
        const Notification& synced = peers.a.fakes.notifier->shown.last();
        QCOMPARE(synced.text, QStringLiteral("Auto-synced: \"from A\""));
        QCOMPARE(synced.duration, 2s);
        QCOMPARE(synced.background, QRgb(0xFF1E1E2C));
        QVERIFY(synced.icon == NotificationIcon::Sync);
        QVERIFY(!peers.a.state().isBroadcastingClipboard());

        // B's watch sees the applied text as its own and sends nothing back.
        QCoro::waitFor(peers.b.state().runClipboardCheck());
        // A checks again with its text unchanged, which covers the second way to repeat: A sending
        // the same text twice.
        QCoro::waitFor(peers.a.state().runClipboardCheck());
        QVERIFY(peers.clipboardA().written.isEmpty());
        QCOMPARE(peers.clipboardB().written.size(), 1);

        // And the other way.
        peers.clipboardB().text = QStringLiteral("from B");
        QCoro::waitFor(peers.b.state().runClipboardCheck());
        QCOMPARE(peers.clipboardA().written, QStringList{QStringLiteral("from B")});
        // The mirror of the first round: A now holds a text it received, and its check must leave
        // B's count at one.
        QCoro::waitFor(peers.a.state().runClipboardCheck());
        QCOMPARE(peers.clipboardB().written.size(), 1);
    }

    // What one peer's watch sends for a sequence of copies.
    void watchSendsOnlyNewText_data() {
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QStringList>("sent");

        // Comparing with the last text alone would send the second "abc", because "xyz" came
        // between; the watch has to remember earlier texts too.
        QTest::newRow("a text seen before is not sent again")
            << QStringList{"abc", "xyz", "abc"} << QStringList{"abc", "xyz"};
        QTest::newRow("blank texts never sent")
            << QStringList{"  ", "\n\t", "x"} << QStringList{"x"};
        // White space decides only whether a text is blank; for telling texts apart it counts, so
        // " t" is new after "t".
        QTest::newRow("leading space makes another text")
            << QStringList{"t", " t"} << QStringList{"t", " t"};
        QStringList many;
        // Counts from 0 to 50 inclusive, which gives 51 texts, one more than are remembered.
        for (int i = 0; i <= 50; ++i) many.append(QStringLiteral("text %1").arg(i));
        // After the 51 texts the memory holds "text 1" to "text 50". "text 0" is therefore new
        // again and sent, while "text 50" is still known and skipped: 53 copies, 52 requests.
        QTest::newRow("the 51st text pushes out the first") << (QStringList(many) << "text 0"
                                                                                  << "text 50")
                                                            << (QStringList(many) << "text 0");
    }

    void watchSendsOnlyNewText() {
        QFETCH(QStringList, copies);
        QFETCH(QStringList, sent);
        EndpointServer a;
        StubPeer peer;
        // Put straight into the list instead of paired, so the stub's requests are clipboard
        // traffic alone.
        a.state().devices().addIfUnknown({QStringLiteral("Stub"),
                                          QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                          QStringLiteral("linux")});
        for (const QString& copy : copies) {
            a.fakes.clipboard->text = copy;
            // Waiting for each check keeps the requests in the order of the copies; setting the
            // next text too early would replace one not yet read.
            QCoro::waitFor(a.state().runClipboardCheck());
        }
        QStringList texts;
        for (const StubRequest& request : peer.requests) {
            QCOMPARE(request.target, QByteArray("/clipboard"));
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
            texts.append(QJsonDocument::fromJson(request.body)["text"].toString());
        }
        QCOMPARE(texts, sent);
        // Compares raw bytes to fix the member order and the spacing, which parsing would hide.
        // The list comparison before it has already ensured that a first request exists.
        QCOMPARE(peer.requests.first().body, QByteArray("{\"text\":\"") + sent.first().toUtf8() +
                                                 "\",\"sender\":\"Test Desk\",\"auto\":true}");
    }

    // The watch stays idle while sync is off or nobody is connected; the text then waiting is
    // sent by the first check after that changes.
    void idleUntilSyncOnAndConnected() {
        EndpointServer a;
        StubPeer peer;
        a.fakes.clipboard->text = QStringLiteral("waiting");
        QCoro::waitFor(a.state().runClipboardCheck());  // nobody connected
        a.state().devices().addIfUnknown({QStringLiteral("Stub"),
                                          QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                          QStringLiteral("linux")});
        a.state().switchAutoSyncClipboard(false);
        QCoro::waitFor(a.state().runClipboardCheck());
        // The idle checks must not even read the clipboard: a text read now could be remembered as
        // seen and then never sent.
        QCOMPARE(a.fakes.clipboard->readCount, 0);
        QVERIFY(peer.requests.isEmpty());

        a.state().switchAutoSyncClipboard(true);  // checks at once
        // The switch is not waited for here, so the request is polled for.
        QTRY_COMPARE(peer.requests.size(), 1);
    }

    // An unreachable peer is skipped silently; the others, the history and the notice follow.
    void broadcastSurvivesUnreachablePeer() {
        EndpointServer a;
        StubPeer peer;
        // Listed before the working peer, so that the request reaching the stub shows the
        // broadcast did not stop at the failure.
        a.state().devices().addIfUnknown({QStringLiteral("Gone"),
                                          QStringLiteral("127.0.0.1:%1").arg(freeTcpPort()),
                                          QStringLiteral("linux")});
        a.state().devices().addIfUnknown({QStringLiteral("Stub"),
                                          QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                          QStringLiteral("linux")});
        // One character more than the notice quotes: it shows 30 and "...", while the history
        // keeps all 31.
        const QString longText = QString(31, QLatin1Char('x'));
        a.fakes.clipboard->text = longText;
        QCoro::waitFor(a.state().runClipboardCheck());
        QCOMPARE(peer.requests.size(), 1);
        QCOMPARE(a.state().history()->entries().first(),
                 QStringLiteral("📋 Synced Clipboard: ") + longText);
        QCOMPARE(a.fakes.notifier->lastText(),
                 QStringLiteral("Auto-synced: \"%1...\"").arg(QString(30, QLatin1Char('x'))));
    }

    // Started as the program starts it: the first read is remembered, then the timer checks
    // (every second in the program, faster here).
    void watchRunsEverySecond() {
        constexpr auto interval = 100ms;
        // The shorter interval is set while the server is built, so it is in place before start()
        // begins the watch.
        EndpointServer a(
            [&](TestServices& fakes) { fakes.services.timings.clipboardWatch = interval; });
        StubPeer peer;
        a.fakes.clipboard->text = QStringLiteral("there before start");
        a.state().start();
        QCOMPARE(a.state().lastClipboardText(), QStringLiteral("there before start"));
        // With a peer connected the watch is no longer idle, so the silence during the next three
        // intervals can only come from the text being remembered at start.
        a.state().devices().addIfUnknown({QStringLiteral("Stub"),
                                          QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                          QStringLiteral("linux")});
        QTest::qWait(3 * interval.count());
        QVERIFY(peer.requests.isEmpty());
        a.fakes.clipboard->text = QStringLiteral("copied later");
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests.size(), 1, 3000);
    }
};

QTEST_GUILESS_MAIN(MessagingTest)
#include "tst_messaging.moc"
