/*
 * Sets environment variables, builds an AppServices through AppServices::system, and checks the
 * ports, discovery settings, stall limits and network probe that come out. The table-driven tests
 * pair a _data function with a test of the same name, and a null byte array in a row means the
 * variable stays unset. The environment is shared by the whole process, so it is cleared before
 * each row, and variables must be set before system() is called. The clipboard test stands apart
 * and drives SystemClipboard directly.
 */
#include "session/app_services.h"
#include "support/fake_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTest>

using namespace beamlet;

class AppServicesTest : public QObject {
    Q_OBJECT

    void clearEnvironment() {
        // A variable that a new test sets has to be added here too, or its value leaks into the
        // tests that run later.
        qunsetenv("BEAMLET_HTTP_PORT");
        qunsetenv("BEAMLET_UDP_PORT");
        qunsetenv("BEAMLET_ROUTE_PROBE");
        qunsetenv("BEAMLET_DISCOVERY");
        qunsetenv("BEAMLET_DISCOVERY_PORT");
        qunsetenv("BEAMLET_DISCOVERY_EXPIRY_MS");
        qunsetenv("BEAMLET_SEND_STALL_MS");
        qunsetenv("BEAMLET_RECEIVE_STALL_MS");
    }

private Q_SLOTS:
    // Qt Test calls this before every data row, not just once per test function, so a row that
    // sets nothing really sees the defaults.
    void init() { clearEnvironment(); }

    void ports_data() {
        QTest::addColumn<QByteArray>("http");
        QTest::addColumn<QByteArray>("udp");
        QTest::addColumn<int>("httpPort");
        QTest::addColumn<int>("udpPort");

        QTest::newRow("defaults") << QByteArray() << QByteArray() << 8080 << 8081;
        QTest::newRow("set") << QByteArray("9090") << QByteArray("9091") << 9090 << 9091;
        // Zero is a valid setting and must come through as 0, not be mistaken for a failed parse
        // and replaced by 8080 or 8081.
        QTest::newRow("any free port") << QByteArray("0") << QByteArray("0") << 0 << 0;
        // One value is not a number; the other is, but exceeds 65535, the highest port. Each falls
        // back separately to its own default.
        QTest::newRow("malformed keeps defaults")
            << QByteArray("http") << QByteArray("70000") << 8080 << 8081;
    }

    void ports() {
        QFETCH(QByteArray, http);
        QFETCH(QByteArray, udp);
        QFETCH(int, httpPort);
        QFETCH(int, udpPort);
        if (!http.isNull()) qputenv("BEAMLET_HTTP_PORT", http);
        if (!udp.isNull()) qputenv("BEAMLET_UDP_PORT", udp);

        auto notifier = std::make_shared<test::RecordingNotifier>();
        const AppServices services = AppServices::system(notifier);
        QCOMPARE(services.httpPort, httpPort);
        QCOMPARE(services.udpPort, udpPort);
        // QCOMPARE needs both sides to have the same type, hence the cast to the base pointer.
        // Equality shows that the very object passed in is kept.
        QCOMPARE(services.notifier, std::static_pointer_cast<Notifier>(notifier));
        QVERIFY(services.folders && services.clipboard && services.network && services.makeRemote);
        QVERIFY(services.openFirewall);
    }

    // The discovery port moves, but never onto a remote-control port, where older peers would
    // take announcements for commands; "off" leaves discovery out of the run.
    void discoverySettings_data() {
        QTest::addColumn<QByteArray>("switch_");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QByteArray>("expiry");
        QTest::addColumn<int>("discoveryPort");  // -1: no discovery
        QTest::addColumn<int>("expiryMs");

        QTest::newRow("defaults") << QByteArray() << QByteArray() << QByteArray() << 8082 << 90000;
        QTest::newRow("moved, shortened")
            << QByteArray() << QByteArray("9082") << QByteArray("3000") << 9082 << 3000;
        // The test body moves the UDP port to 9091, so 8081 is refused here even though this run
        // does not use it for UDP.
        QTest::newRow("8081 refused")
            << QByteArray() << QByteArray("8081") << QByteArray() << 8082 << 90000;
        QTest::newRow("the configured UDP port refused")
            << QByteArray() << QByteArray("9091") << QByteArray() << 8082 << 90000;
        QTest::newRow("malformed expiry ignored")
            << QByteArray() << QByteArray() << QByteArray("soon") << 8082 << 90000;
        // The expiry of 0 is a filler: the test returns before comparing it when discovery is
        // absent.
        QTest::newRow("off") << QByteArray("off") << QByteArray() << QByteArray() << -1 << 0;
    }

    void discoverySettings() {
        QFETCH(QByteArray, switch_);
        QFETCH(QByteArray, port);
        QFETCH(QByteArray, expiry);
        QFETCH(int, discoveryPort);
        QFETCH(int, expiryMs);
        // Set for every row, so that the row asking for discovery on 9091 collides with the
        // configured UDP port and falls back to 8082.
        qputenv("BEAMLET_UDP_PORT", "9091");
        if (!switch_.isNull()) qputenv("BEAMLET_DISCOVERY", switch_);
        if (!port.isNull()) qputenv("BEAMLET_DISCOVERY_PORT", port);
        if (!expiry.isNull()) qputenv("BEAMLET_DISCOVERY_EXPIRY_MS", expiry);
        const AppServices services = AppServices::system(nullptr);
        QCOMPARE(services.discovery.has_value(), discoveryPort >= 0);
        if (!services.discovery) return;
        QCOMPARE(int(services.discovery->port), discoveryPort);
        QCOMPARE(int(services.discovery->expiry.count()), expiryMs);
    }

    // The transfer stall limits default to two hours for sending and two minutes for
    // receiving; a setting that is not a sensible number of milliseconds is ignored.
    void stallSettings_data() {
        QTest::addColumn<QByteArray>("send");
        QTest::addColumn<QByteArray>("receive");
        QTest::addColumn<qint64>("sendMs");
        QTest::addColumn<qint64>("receiveMs");

        QTest::newRow("defaults") << QByteArray() << QByteArray() << qint64(7'200'000)
                                  << qint64(120'000);
        // The spaces around 3000 are deliberate: surrounding whitespace must not make a number
        // malformed.
        QTest::newRow("shortened")
            << QByteArray("4000") << QByteArray(" 3000 ") << qint64(4000) << qint64(3000);
        // "0" parses as a number but is still rejected, so the receive limit stays at 120000 ms.
        QTest::newRow("malformed or too short ignored")
            << QByteArray("soon") << QByteArray("0") << qint64(7'200'000) << qint64(120'000);
    }

    void stallSettings() {
        QFETCH(QByteArray, send);
        QFETCH(QByteArray, receive);
        QFETCH(qint64, sendMs);
        QFETCH(qint64, receiveMs);
        if (!send.isNull()) qputenv("BEAMLET_SEND_STALL_MS", send);
        if (!receive.isNull()) qputenv("BEAMLET_RECEIVE_STALL_MS", receive);
        const AppServices services = AppServices::system(nullptr);
        QCOMPARE(qint64(services.timings.sendStall.count()), sendMs);
        QCOMPARE(qint64(services.timings.receiveStall.count()), receiveMs);
    }

    void routeProbeGoesWhereTheSettingSays() {
        // A local listener stands in for the probe's target. Port 0 lets the system pick a free
        // one, which is then written into the setting.
        QTcpServer resolver;
        QVERIFY(resolver.listen(QHostAddress::LocalHost, 0));
        qputenv("BEAMLET_ROUTE_PROBE", "127.0.0.1:" + QByteArray::number(resolver.serverPort()));

        const AppServices services = AppServices::system(nullptr);
        QCOMPARE(QCoro::waitFor(services.network->probeRouteAddress()),
                 std::optional<QString>("127.0.0.1"));
        // The connection may already have been queued while waitFor ran the event loop, so pending
        // ones are checked before waiting up to a second for a new one.
        QVERIFY(resolver.hasPendingConnections() || resolver.waitForNewConnection(1000));
    }

    void malformedRouteProbeSwitchesProbeOff() {
        qputenv("BEAMLET_ROUTE_PROBE", "127.0.0.1");  // no port
        const AppServices services = AppServices::system(nullptr);
        QCOMPARE(QCoro::waitFor(services.network->probeRouteAddress()), std::nullopt);
    }

    void systemClipboardRoundTrip() {
        SystemClipboard clipboard;
        // The text mixes an umlaut with an emoji that takes two UTF-16 units, so a lossy
        // conversion would show up.
        QCoro::waitFor(clipboard.writeText(QStringLiteral("zwei Wörter 📋")));
        QCOMPARE(QCoro::waitFor(clipboard.readText()), std::optional<QString>("zwei Wörter 📋"));
        // An emptied clipboard must read as no value, not as an empty string.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(QCoro::waitFor(clipboard.readText()), std::nullopt);
    }

    // init() runs before tests, not after them, so the last test's variables need this final
    // clearing.
    void cleanupTestCase() { clearEnvironment(); }
};

QTEST_MAIN(AppServicesTest)
#include "tst_app_services.moc"
