#include "support/program_runner.h"
#include "support/virtual_lan.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace beamlet;
using namespace beamlet::test;

namespace {

// A copy of the program on a host of the virtual LAN, on the default ports as a user runs it.
std::unique_ptr<ProgramRunner> startOn(const QString& ns, const QString& expiryMs = {}) {
    auto program = std::make_unique<ProgramRunner>(ProgramRunner::Mode::Headless);
    program->setLauncher(VirtualLan::inNamespace(ns));
    program->setEnvironment(QStringLiteral("BEAMLET_HTTP_PORT"), QStringLiteral("8080"));
    program->setEnvironment(QStringLiteral("BEAMLET_UDP_PORT"), QStringLiteral("8081"));
    program->setEnvironment(QStringLiteral("BEAMLET_DISCOVERY"), QStringLiteral("on"));
    if (!expiryMs.isEmpty())
        program->setEnvironment(QStringLiteral("BEAMLET_DISCOVERY_EXPIRY_MS"), expiryMs);
    if (!program->start()) return nullptr;
    return program;
}

// The line a program prints when it lists a device at `address`.
QString listed(const QString& address) {
    return QStringLiteral("Nearby: %1 (%2,").arg(QStringLiteral("linux Device"), address);
}

QString gone(const QString& address) {
    return QStringLiteral("No longer nearby: %1 (%2,").arg(QStringLiteral("linux Device"), address);
}

// Runs a command inside a host and waits for it; its exit code, -1 when it did not finish.
int runIn(const QString& ns, const QStringList& command, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), VirtualLan::inNamespace(ns).mid(1) + command);
    if (!process.waitForFinished(60000)) return -1;
    if (output) *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

// Real programs on a LAN of network namespaces find each other, and only each other.
class LanDiscoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { BEAMLET_REQUIRE_VIRTUAL_LAN(); }

    // Two hosts on one subnet list each other; a host with another subnet's address on the
    // same wire (it hears the group) and one behind the router are never listed. The one found
    // is connected to by its number, with the usual consent on the other side.
    void onlyTheSameSubnetIsListed() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"), 0);
        const QString b = lan.addHost(QStringLiteral("b"), 0, QStringLiteral("192.0.2.11"), 0);
        const QString wire = lan.addHost(QStringLiteral("c"), 0, QStringLiteral("198.51.100.20"));
        const QString routed =
            lan.addHost(QStringLiteral("d"), 1, QStringLiteral("198.51.100.30"), 1);
        QVERIFY2(!a.isEmpty() && !b.isEmpty() && !wire.isEmpty() && !routed.isEmpty(),
                 qPrintable(lan.error()));

        // The outsiders first: their hellos are out before the two that must not list them
        // hear each other.
        const auto onWire = startOn(wire);
        const auto behindRouter = startOn(routed);
        QVERIFY(onWire && behindRouter);
        const auto first = startOn(a);
        const auto second = startOn(b);
        QVERIFY(first && second);
        QVERIFY2(first->waitForOutput(listed(QStringLiteral("192.0.2.11"))),
                 qPrintable(first->output()));
        QVERIFY2(second->waitForOutput(listed(QStringLiteral("192.0.2.10"))),
                 qPrintable(second->output()));
        // The router does forward unicast: the outsider behind it reaches the first host's
        // server, so only discovery's rules keep it off the list.
        QByteArray page;
        QCOMPARE(runIn(routed,
                       {QStringLiteral("python3"), QStringLiteral("-c"),
                        QStringLiteral("import urllib.request;"
                                       "print(urllib.request.urlopen("
                                       "'http://192.0.2.10:8080/',timeout=10).status)")},
                       &page),
                 0);
        // Past the outsiders' third hello (3 s after their start) nothing more is due from them.
        QTest::qWait(3500);

        qsizetype mark = first->output().size();
        first->command(QStringLiteral("nearby"));
        QVERIFY(first->waitForOutput(
            QStringLiteral("1. linux Device (192.0.2.11, linux, headless)"), 10000, mark));
        QVERIFY2(!first->output().contains(QStringLiteral("198.51.100")),
                 qPrintable(first->output()));
        QVERIFY2(!second->output().contains(QStringLiteral("198.51.100")),
                 qPrintable(second->output()));
        QVERIFY2(!onWire->output().contains(QStringLiteral("Nearby:")),
                 qPrintable(onWire->output()));
        QVERIFY2(!behindRouter->output().contains(QStringLiteral("Nearby:")),
                 qPrintable(behindRouter->output()));

        // Choosing it pairs exactly as typing its address; the other side is asked.
        first->command(QStringLiteral("connect 1"));
        QVERIFY2(first->waitForOutput(QStringLiteral("✅ Connected to ")),
                 qPrintable(first->output()));
        QVERIFY2(
            second->waitForOutput(QStringLiteral("Pairing request: linux Device (192.0.2.10)")),
            qPrintable(second->output()));
        mark = first->output().size();
        first->command(QStringLiteral("nearby"));
        QVERIFY(first->waitForOutput(QStringLiteral("(192.0.2.11, linux, headless) — connected"),
                                     10000, mark));
    }

    // A clean exit says bye and is forgotten at once, long before the 90 s expiry; a killed
    // program is forgotten when its entry expires (shortened here to 5 s, which also makes the
    // leaving host say hello every 1.7 s, so that only its silence can expire it).
    void leavingHostsAreForgotten() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 2, QStringLiteral("203.0.113.10"));
        const QString b = lan.addHost(QStringLiteral("b"), 2, QStringLiteral("203.0.113.11"));
        const QString c = lan.addHost(QStringLiteral("c"), 2, QStringLiteral("203.0.113.12"));
        QVERIFY2(!a.isEmpty() && !b.isEmpty() && !c.isEmpty(), qPrintable(lan.error()));
        const QString shortExpiry = QStringLiteral("5000");
        const QString address = QStringLiteral("203.0.113.12");

        const auto patient = startOn(a);  // 90 s expiry
        const auto hasty = startOn(b, shortExpiry);
        const auto leaving = startOn(c, shortExpiry);
        QVERIFY(patient && hasty && leaving);
        QVERIFY2(patient->waitForOutput(listed(address)), qPrintable(patient->output()));
        QVERIFY2(hasty->waitForOutput(listed(address)), qPrintable(hasty->output()));
        QVERIFY(leaving->quit());
        QVERIFY2(patient->waitForOutput(gone(address), 30000), qPrintable(patient->output()));
        QVERIFY2(hasty->waitForOutput(gone(address), 30000), qPrintable(hasty->output()));

        // Started again, then killed: no bye. The marks come first: the new copy's first hello
        // may be heard, and printed, while it is still starting.
        const qsizetype mark = hasty->output().size();
        const qsizetype patientMark = patient->output().size();
        const auto killed = startOn(c, shortExpiry);
        QVERIFY(killed);
        QVERIFY2(hasty->waitForOutput(listed(address), 15000, mark), qPrintable(hasty->output()));
        QVERIFY2(patient->waitForOutput(listed(address), 15000, patientMark),
                 qPrintable(patient->output()));
        // Alive, it stays listed past the short expiry.
        QTest::qWait(6000);
        QVERIFY2(hasty->output().indexOf(gone(address), mark) < 0, qPrintable(hasty->output()));
        killed->kill();
        QVERIFY2(hasty->waitForOutput(gone(address), 15000, mark), qPrintable(hasty->output()));
        // Where the expiry is 90 s it is still listed.
        const qsizetype listing = patient->output().size();
        patient->command(QStringLiteral("nearby"));
        QVERIFY2(patient->waitForOutput(QStringLiteral("(203.0.113.12, linux, headless)"), 10000,
                                        listing),
                 qPrintable(patient->output()));
        QVERIFY(patient->output().indexOf(gone(address), patientMark) < 0);
    }

    // Switched off, a program says bye and announces nothing, also after a restart (the switch
    // is saved); switched on again, it is listed again.
    void switchedOffNothingIsAnnounced() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"));
        const QString b = lan.addHost(QStringLiteral("b"), 0, QStringLiteral("192.0.2.11"));
        QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(lan.error()));
        const auto shy = startOn(a);
        const auto watcher = startOn(b);
        QVERIFY(shy && watcher);
        const QString address = QStringLiteral("192.0.2.10");
        QVERIFY2(watcher->waitForOutput(listed(address)), qPrintable(watcher->output()));

        shy->command(QStringLiteral("discovery off"));
        QVERIFY2(watcher->waitForOutput(gone(address)), qPrintable(watcher->output()));
        QVERIFY(shy->quit());
        qsizetype mark = watcher->output().size();
        QVERIFY(shy->start());
        // Past its would-be hellos at 0, 1 and 3 s: none came.
        QTest::qWait(3500);
        QVERIFY2(watcher->output().indexOf(listed(address), mark) < 0,
                 qPrintable(watcher->output()));
        qsizetype shyMark = shy->output().size();
        shy->command(QStringLiteral("nearby"));
        QVERIFY(shy->waitForOutput(QStringLiteral("Discovery is off"), 10000, shyMark));

        shyMark = shy->output().size();
        shy->command(QStringLiteral("discovery on"));
        QVERIFY2(watcher->waitForOutput(listed(address), 15000, mark),
                 qPrintable(watcher->output()));
        // The watcher answers the newcomer, and is listed by it again.
        QVERIFY2(shy->waitForOutput(listed(QStringLiteral("192.0.2.11")), 15000, shyMark),
                 qPrintable(shy->output()));
    }

    // Thousands of forged announcements from one host: the list stops at 64, the device heard
    // before stays, and the program keeps answering its console and its peers.
    void forgedFloodKeepsTheListBounded() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"));
        const QString b = lan.addHost(QStringLiteral("b"), 0, QStringLiteral("192.0.2.11"));
        const QString x = lan.addHost(QStringLiteral("x"), 0, QStringLiteral("192.0.2.66"));
        QVERIFY2(!a.isEmpty() && !b.isEmpty() && !x.isEmpty(), qPrintable(lan.error()));
        const auto target = startOn(a);
        const auto real = startOn(b);
        QVERIFY(target && real);
        QVERIFY2(target->waitForOutput(listed(QStringLiteral("192.0.2.11"))),
                 qPrintable(target->output()));

        // 20,000 hellos, each a new id and port, by multicast and unicast, then a GET of the
        // share page from the flooding host: it must be served.
        const QString flood = QStringLiteral(
            "import json,socket,urllib.request\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.setsockopt(socket.IPPROTO_IP,socket.IP_MULTICAST_TTL,1)\n"
            "s.setsockopt(socket.IPPROTO_IP,socket.IP_MULTICAST_IF,"
            "socket.inet_aton('192.0.2.66'))\n"
            "for i in range(20000):\n"
            "  d=json.dumps({'beamlet':1,'type':'hello','id':'forged%d'%i,'seq':1,"
            "'name':'Forged %d'%i,'os':'linux','kind':'desktop','port':1+i}).encode()\n"
            "  s.sendto(d,('239.255.80.82' if i%2 else '192.0.2.10',8082))\n"
            "print(urllib.request.urlopen('http://192.0.2.10:8080/',timeout=10).status)\n");
        QByteArray output;
        QCOMPARE(runIn(x, {QStringLiteral("python3"), QStringLiteral("-c"), flood}, &output), 0);
        QVERIFY2(output.contains("200"), output);

        // The list fills: the 63 places left beside the real device.
        const auto forgedListed = [&] {
            return target->output().count(QStringLiteral("Nearby: Forged"));
        };
        QVERIFY2(QTest::qWaitFor([&] { return forgedListed() >= 63; }, 15000),
                 qPrintable(target->output()));
        const qsizetype mark = target->output().size();
        target->command(QStringLiteral("nearby"));
        QVERIFY2(target->waitForOutput(QStringLiteral("\n64. "), 15000, mark),
                 qPrintable(target->output().mid(mark)));
        const QString listing = target->output().mid(mark);
        QVERIFY2(!listing.contains(QStringLiteral("\n65. ")), qPrintable(listing));
        QVERIFY2(listing.contains(QStringLiteral("1. linux Device (192.0.2.11,")),
                 qPrintable(listing));
        QCOMPARE(forgedListed(), 63);
        QVERIFY(target->quit());
    }
};

QTEST_GUILESS_MAIN(LanDiscoveryTest)
#include "tst_lan_discovery.moc"
