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
        qunsetenv("BEAMLET_HTTP_PORT");
        qunsetenv("BEAMLET_UDP_PORT");
        qunsetenv("BEAMLET_ROUTE_PROBE");
    }

private Q_SLOTS:
    void init() { clearEnvironment(); }

    void ports_data() {
        QTest::addColumn<QByteArray>("http");
        QTest::addColumn<QByteArray>("udp");
        QTest::addColumn<int>("httpPort");
        QTest::addColumn<int>("udpPort");

        QTest::newRow("defaults") << QByteArray() << QByteArray() << 8080 << 8081;
        QTest::newRow("set") << QByteArray("9090") << QByteArray("9091") << 9090 << 9091;
        QTest::newRow("any free port") << QByteArray("0") << QByteArray("0") << 0 << 0;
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
        QCOMPARE(services.notifier, std::static_pointer_cast<Notifier>(notifier));
        QVERIFY(services.folders && services.clipboard && services.network && services.makeRemote);
        QVERIFY(services.openFirewall);
    }

    void routeProbeGoesWhereTheSettingSays() {
        QTcpServer resolver;
        QVERIFY(resolver.listen(QHostAddress::LocalHost, 0));
        qputenv("BEAMLET_ROUTE_PROBE", "127.0.0.1:" + QByteArray::number(resolver.serverPort()));

        const AppServices services = AppServices::system(nullptr);
        QCOMPARE(QCoro::waitFor(services.network->probeRouteAddress()),
                 std::optional<QString>("127.0.0.1"));
        QVERIFY(resolver.hasPendingConnections() || resolver.waitForNewConnection(1000));
    }

    void malformedRouteProbeSwitchesProbeOff() {
        qputenv("BEAMLET_ROUTE_PROBE", "127.0.0.1");  // no port
        const AppServices services = AppServices::system(nullptr);
        QCOMPARE(QCoro::waitFor(services.network->probeRouteAddress()), std::nullopt);
    }

    void systemClipboardRoundTrip() {
        SystemClipboard clipboard;
        QCoro::waitFor(clipboard.writeText(QStringLiteral("zwei Wörter 📋")));
        QCOMPARE(QCoro::waitFor(clipboard.readText()), std::optional<QString>("zwei Wörter 📋"));
        QGuiApplication::clipboard()->clear();
        QCOMPARE(QCoro::waitFor(clipboard.readText()), std::nullopt);
    }

    void cleanupTestCase() { clearEnvironment(); }
};

QTEST_MAIN(AppServicesTest)
#include "tst_app_services.moc"
