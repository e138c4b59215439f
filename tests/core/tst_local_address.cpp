/*
 * Checks how the machine's own address is chosen, from the score of a single address up to the
 * full choice with its fallbacks. Adapters are ranked by name and address range first. Only when
 * none qualifies is the route probe asked, and after that any usable address is taken, even from
 * an adapter excluded by name. Most of this runs on a fake network environment that also counts
 * the probes, while the last tests use the system's real sockets and interface list.
 */
#include "core/local_address.h"
#include "support/fake_services.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace beamlet;

using Interfaces = QList<NetworkInterfaceInfo>;
// Allows the list to be used as a test data column, as bestLocalIp_data() does.
Q_DECLARE_METATYPE(Interfaces)

namespace {

NetworkInterfaceInfo adapter(const char* name, QStringList addresses) {
    return {QString::fromUtf8(name), std::move(addresses)};
}

}  // namespace

class LocalAddressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void score_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("score");

        QTest::newRow("wi-fi, 192.168") << "Wi-Fi"
                                        << "192.168.1.20" << 150;
        QTest::newRow("wlan0, 10.") << "wlan0"
                                    << "10.1.2.3" << 140;
        QTest::newRow("wireless, public") << "Wireless Network"
                                          << "84.1.2.3" << 110;
        QTest::newRow("ethernet, 10.") << "Ethernet"
                                       << "10.0.0.5" << 120;
        QTest::newRow("ethernet, 172.20") << "Ethernet"
                                          << "172.20.0.4" << 110;
        QTest::newRow("ethernet 2, 192.168") << "Ethernet 2"
                                             << "192.168.0.7" << 130;
        QTest::newRow("enp3s0 counts as wired") << "enp3s0"
                                                << "192.168.0.7" << 130;
        // "Generic" contains "en", which alone would count as wired. The wireless keyword wins and
        // the two are not added: 100 + 40 = 140.
        QTest::newRow("wifi beats en in one name") << "Wifi Adapter Generic"
                                                   << "10.0.0.1" << 140;
        QTest::newRow("no kind keyword") << "Local Area Connection"
                                         << "192.168.137.1" << 50;
        QTest::newRow("172.15 is not private") << "Local"
                                               << "172.15.0.1" << 10;
        QTest::newRow("172.16 lower bound") << "Local"
                                            << "172.16.0.1" << 30;
        QTest::newRow("172.31 upper bound") << "Local"
                                            << "172.31.255.1" << 30;
        QTest::newRow("172.32 is not private") << "Local"
                                               << "172.32.0.1" << 10;
        // A text comparison with "172.2" would accept this address along with 172.20 to 172.29.
        // The second number has to be read whole, so only the 10 for a public address remains.
        QTest::newRow("172.2 needs two digits") << "Local"
                                                << "172.2.0.1" << 10;
        // Exclusion comes before scoring: the name also contains "Ethernet" and the range is
        // private, which would otherwise make 110.
        QTest::newRow("WSL adapter") << "vEthernet (WSL)"
                                     << "172.20.0.1" << -1;
        QTest::newRow("VMware") << "VMware Network Adapter VMnet8"
                                << "192.168.56.1" << -1;
        QTest::newRow("Bluetooth") << "Bluetooth Network Connection"
                                   << "192.168.44.1" << -1;
        QTest::newRow("TAP") << "TAP-Windows Adapter V9"
                             << "10.8.0.2" << -1;
        QTest::newRow("docker bridge") << "docker0"
                                       << "172.17.0.1" << -1;
        // Excluded names are matched anywhere in the text, so the "tun" in "Fortune" is enough to
        // rule out an adapter that looks ordinary.
        QTest::newRow("tun inside a word") << "Fortune Net"
                                           << "192.168.1.2" << -1;
        // The address can rule itself out too, however good the adapter's name is.
        QTest::newRow("loopback address") << "Wi-Fi"
                                          << "127.0.0.1" << -1;
        QTest::newRow("link-local address") << "Wi-Fi"
                                            << "169.254.3.4" << -1;
    }

    void score() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(int, score);
        QCOMPARE(scoreAddress(name, address), score);
    }

    void bestLocalIp_data() {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<bool>("listingFails");
        QTest::addColumn<QString>("route");  // "" when the probe fails
        QTest::addColumn<QString>("expected");
        // How often the route may be probed: 0 when scoring already found an address, otherwise 1.
        QTest::addColumn<int>("probes");

        // 150 against 120, although the wired adapter is listed first.
        QTest::newRow("wi-fi over ethernet")
            << Interfaces{adapter("Ethernet", {"10.0.0.5"}), adapter("Wi-Fi", {"192.168.1.20"})}
            << false << ""
            << "192.168.1.20" << 0;
        QTest::newRow("range decides between ethernets")
            << Interfaces{adapter("Ethernet", {"172.20.0.4"}),
                          adapter("Ethernet 2", {"192.168.0.7"})}
            << false << ""
            << "192.168.0.7" << 0;
        // All three addresses score 150, so listing order decides and a later equal score must not
        // replace the first.
        QTest::newRow("first of equal scores")
            << Interfaces{adapter("Wi-Fi", {"192.168.1.20", "192.168.1.21"}),
                          adapter("WLAN 2", {"192.168.9.9"})}
            << false << ""
            << "192.168.1.20" << 0;
        QTest::newRow("unusable skipped within an adapter")
            << Interfaces{adapter("Wi-Fi", {"169.254.1.1", "127.0.0.1", "8.8.4.4"})} << false << ""
            << "8.8.4.4" << 0;
        // The excluded adapter scores -1 and the plain one 50, so a low score is still enough to
        // avoid the probe.
        QTest::newRow("plain adapter when nothing else qualifies")
            << Interfaces{adapter("vEthernet (WSL)", {"192.168.10.1"}),
                          adapter("Local Area Connection", {"192.168.137.1"})}
            << false << ""
            << "192.168.137.1" << 0;
        QTest::newRow("only excluded adapters: route probe")
            << Interfaces{adapter("VMware Network Adapter VMnet8", {"192.168.56.1"})} << false
            << "192.168.1.33"
            << "192.168.1.33" << 1;
        QTest::newRow("only excluded, no route: first usable of any adapter")
            << Interfaces{adapter("Bluetooth Network Connection", {"169.254.0.9", "192.168.44.1"}),
                          adapter("TAP-Windows Adapter V9", {"10.8.0.2"})}
            << false << ""
            << "192.168.44.1" << 1;
        // A probe's answer is held to the same address rules, so loopback is dropped and the
        // search moves on to the listed adapters.
        QTest::newRow("probe answers loopback: first usable")
            << Interfaces{adapter("docker0", {"172.17.0.1"})} << false << "127.0.0.1"
            << "172.17.0.1" << 1;
        QTest::newRow("probe answers link-local, nothing usable")
            << Interfaces{adapter("lo", {"127.0.0.1"})} << false << "169.254.7.7"
            << "" << 1;
        QTest::newRow("listing fails: probe still answers") << Interfaces{} << true << "10.1.1.1"
                                                            << "10.1.1.1" << 1;
        QTest::newRow("listing and probe fail") << Interfaces{} << true << ""
                                                << "" << 1;
        QTest::newRow("no network at all") << Interfaces{} << false << ""
                                           << "" << 1;
    }

    void bestLocalIp() {
        QFETCH(Interfaces, interfaces);
        QFETCH(bool, listingFails);
        QFETCH(QString, route);
        QFETCH(QString, expected);
        QFETCH(int, probes);

        test::FakeNetworkEnvironment network;
        network.interfaces = interfaces;
        network.listingFails = listingFails;
        // With an empty route the fake keeps its initial state, which these rows rely on as a
        // probe without an answer.
        if (!route.isEmpty()) network.routeAddress = route;

        const std::optional<QString> result = QCoro::waitFor(getBestLocalIp(network));
        // No result and an empty expectation are treated as equal, so the rows can write "" for
        // "no address found".
        QCOMPARE(result.value_or(QString()), expected);
        QCOMPARE(network.probeCalls, probes);
    }

    void throwingProbeIsAbsorbed() {
        test::FakeNetworkEnvironment network;
        network.probeThrows = true;
        network.interfaces = {adapter("Hyper-V Virtual Ethernet Adapter", {"172.30.0.1"})};
        // The exception must not reach the caller. It counts as a probe without an answer, and the
        // listed address is used.
        QCOMPARE(QCoro::waitFor(getBestLocalIp(network)), std::optional<QString>("172.30.0.1"));
    }

    void probeOverLoopbackGivesUnusableAddress() {
        QTcpServer resolver;
        // Port 0 lets the system pick a free port, which is then handed to the probe as its
        // target.
        QVERIFY(resolver.listen(QHostAddress::LocalHost, 0));
        SystemNetworkEnvironment system(QStringLiteral("127.0.0.1"), resolver.serverPort());
        // The probe reports the local end of its connection. Towards a loopback target that is
        // loopback as well, which makes the result predictable on any machine.
        QCOMPARE(QCoro::waitFor(system.probeRouteAddress()), std::optional<QString>("127.0.0.1"));
        // The connection may already be queued by now. Waiting is needed only if it is not, and
        // would fail if no further connection came.
        QVERIFY(resolver.hasPendingConnections() || resolver.waitForNewConnection(1000));
        QVERIFY(!isUsableAddress(QStringLiteral("127.0.0.1")));
    }

    void probeToClosedPortFailsQuickly() {
        quint16 closedPort = 0;
        {
            // The listener closes at the end of this block. That leaves a port number that was
            // free a moment ago and has nothing listening on it.
            QTcpServer placeholder;
            QVERIFY(placeholder.listen(QHostAddress::LocalHost, 0));
            closedPort = placeholder.serverPort();
        }
        SystemNetworkEnvironment system(QStringLiteral("127.0.0.1"), closedPort);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QCoro::waitFor(system.probeRouteAddress()), std::nullopt);
        // Refused at once, not after the whole time-out.
        QVERIFY2(timer.elapsed() < 900, qPrintable(QString::number(timer.elapsed())));
    }

    void systemListingHasNoLoopbackOrLinkLocal() {
        SystemNetworkEnvironment system(QString(), 0);
        // This is the real machine's list, so only general properties can be checked. An empty
        // list passes as well.
        const Interfaces interfaces = QCoro::waitFor(system.listInterfaces());
        for (const NetworkInterfaceInfo& info : interfaces) {
            // An adapter left without a usable address must be dropped, not listed with nothing in
            // it.
            QVERIFY(!info.addresses.isEmpty());
            for (const QString& address : info.addresses) {
                QVERIFY2(isUsableAddress(address), qPrintable(address));
                QVERIFY2(!address.contains(QLatin1Char(':')), qPrintable(address));  // IPv4 only
            }
        }
        // Without a probe target nothing is sent anywhere.
        QCOMPARE(QCoro::waitFor(system.probeRouteAddress()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(LocalAddressTest)
#include "tst_local_address.moc"
