#include "support/program_runner.h"
#include "support/virtual_lan.h"

#include <QTest>

#include <memory>

using namespace beamlet;
using namespace beamlet::test;

namespace {

std::unique_ptr<ProgramRunner> startOn(const QString& ns) {
    auto program = std::make_unique<ProgramRunner>(ProgramRunner::Mode::Headless);
    program->setLauncher(VirtualLan::inNamespace(ns));
    program->setEnvironment(QStringLiteral("BEAMLET_HTTP_PORT"), QStringLiteral("8080"));
    program->setEnvironment(QStringLiteral("BEAMLET_UDP_PORT"), QStringLiteral("8081"));
    program->setEnvironment(QStringLiteral("BEAMLET_DISCOVERY"), QStringLiteral("on"));
    if (!program->start()) return nullptr;
    return program;
}

// Types `nearby` every half second until the listing after `from` holds `text`.
bool waitForNearby(ProgramRunner& program, const QString& text, int timeoutMs) {
    const qsizetype from = program.output().size();
    return QTest::qWaitFor(
        [&] {
            program.command(QStringLiteral("nearby"));
            QTest::qWait(500);
            return program.output().indexOf(text, from) >= 0;
        },
        timeoutMs);
}

}  // namespace

// What real networks do to a running program, on a LAN of network namespaces.
class LanFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { BEAMLET_REQUIRE_VIRTUAL_LAN(); }

    // The host loses its address, then gets another: the program says it has none, then shows
    // the new connection link, and its peers list it at the new address.
    void addressChangeIsFollowed() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"));
        const QString b = lan.addHost(QStringLiteral("b"), 0, QStringLiteral("192.0.2.11"));
        QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(lan.error()));
        const auto moving = startOn(a);
        const auto watching = startOn(b);
        QVERIFY(moving && watching);
        QVERIFY2(moving->waitForOutput(QStringLiteral("Connection link: BEAMLET://192.0.2.10")),
                 qPrintable(moving->output()));
        QVERIFY2(watching->waitForOutput(QStringLiteral("Nearby: linux Device (192.0.2.10,")),
                 qPrintable(watching->output()));

        qsizetype mark = moving->output().size();
        QVERIFY2(lan.ip(words("addr flush dev eth0"), a), qPrintable(lan.error()));
        QVERIFY2(
            moving->waitForOutput(QStringLiteral("No network address is available"), 15000, mark),
            qPrintable(moving->output()));

        mark = moving->output().size();
        QVERIFY2(lan.ip(words("addr add 192.0.2.50/24 dev eth0"), a), qPrintable(lan.error()));
        QVERIFY2(moving->waitForOutput(QStringLiteral("Connection link: BEAMLET://192.0.2.50"),
                                       15000, mark),
                 qPrintable(moving->output()));
        QVERIFY2(waitForNearby(*watching, QStringLiteral("(192.0.2.50, linux, headless)"), 20000),
                 qPrintable(watching->output()));
    }

    // A host on two networks and a VPN tunnel: each network lists it at its address there, its
    // link names a LAN address, and nothing goes out of the tunnel.
    void secondInterfaceAndTunnel() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"));
        const QString b = lan.addHost(QStringLiteral("b"), 0, QStringLiteral("192.0.2.11"));
        const QString c = lan.addHost(QStringLiteral("c"), 1, QStringLiteral("198.51.100.11"));
        QVERIFY2(!a.isEmpty() && !b.isEmpty() && !c.isEmpty(), qPrintable(lan.error()));
        QVERIFY2(lan.plug(a, QStringLiteral("eth1"), 1, QStringLiteral("198.51.100.10")),
                 qPrintable(lan.error()));
        QVERIFY2(lan.ip(words("tuntap add dev tun0 mode tun"), a) &&
                     lan.ip(words("addr add 10.8.0.2/24 dev tun0"), a) &&
                     lan.ip(words("link set tun0 up"), a),
                 qPrintable(lan.error()));

        const auto first = startOn(b);
        const auto second = startOn(c);
        QVERIFY(first && second);
        const auto twoNetworks = startOn(a);
        QVERIFY(twoNetworks);
        QVERIFY2(first->waitForOutput(QStringLiteral("Nearby: linux Device (192.0.2.10,")),
                 qPrintable(first->output()));
        QVERIFY2(second->waitForOutput(QStringLiteral("Nearby: linux Device (198.51.100.10,")),
                 qPrintable(second->output()));
        QVERIFY2(twoNetworks->waitForOutput(QStringLiteral("Nearby: linux Device (192.0.2.11,")),
                 qPrintable(twoNetworks->output()));
        QVERIFY2(twoNetworks->waitForOutput(QStringLiteral("Nearby: linux Device (198.51.100.11,")),
                 qPrintable(twoNetworks->output()));
        QVERIFY2(twoNetworks->output().contains(
                     QStringLiteral("Connection link: BEAMLET://192.0.2.10")) ||
                     twoNetworks->output().contains(
                         QStringLiteral("Connection link: BEAMLET://198.51.100.10")),
                 qPrintable(twoNetworks->output()));
        QVERIFY2(!twoNetworks->output().contains(QStringLiteral("10.8.0.2")),
                 qPrintable(twoNetworks->output()));
        // Neither network hears of the other one's host.
        QVERIFY(!first->output().contains(QStringLiteral("198.51.100.")));
        QVERIFY(!second->output().contains(QStringLiteral("192.0.2.")));
    }
};

QTEST_GUILESS_MAIN(LanFaultsTest)
#include "tst_lan_faults.moc"
