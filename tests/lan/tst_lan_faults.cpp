#include "support/program_runner.h"
#include "support/virtual_lan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace beamlet;
using namespace beamlet::test;

namespace {

std::unique_ptr<ProgramRunner> startOn(const QString& ns,
                                       const QList<QPair<QString, QString>>& settings = {}) {
    auto program = std::make_unique<ProgramRunner>(ProgramRunner::Mode::Headless);
    program->setLauncher(VirtualLan::inNamespace(ns));
    program->setEnvironment(QStringLiteral("BEAMLET_HTTP_PORT"), QStringLiteral("8080"));
    program->setEnvironment(QStringLiteral("BEAMLET_UDP_PORT"), QStringLiteral("8081"));
    program->setEnvironment(QStringLiteral("BEAMLET_DISCOVERY"), QStringLiteral("on"));
    for (const auto& [name, value] : settings) program->setEnvironment(name, value);
    if (!program->start()) return nullptr;
    return program;
}

// The hidden file an upload is written to until it is complete, when there is one.
QFileInfo partialFile(const ProgramRunner& program) {
    const QFileInfoList parts =
        QDir(program.receivedDir())
            .entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    return parts.isEmpty() ? QFileInfo() : parts.first();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const QByteArray block(1024 * 1024, 'b');
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
    return path;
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

    // The receiver vanishes in the middle of an upload: its link goes down, so neither side
    // hears a FIN or a reset. The sender reports the failure once its stall limit passes, the
    // receiver removes the partial file by its own stall rule, and when the link comes back the
    // receiver is listed again and takes a file. Both limits are shortened from their hours and
    // minutes; the discovery expiry too, so that the receiver is forgotten meanwhile.
    void peerVanishesMidTransfer() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString a = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"));
        const QString b = lan.addHost(QStringLiteral("b"), 0, QStringLiteral("192.0.2.11"));
        QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(lan.error()));
        // The sender's link carries 1 MB/s, so the upload is still under way when the
        // receiver goes.
        QVERIFY2(lan.runIn(a, words("tc qdisc add dev eth0 root tbf rate 8mbit burst 32kbit "
                                    "latency 400ms")),
                 qPrintable(lan.error()));
        const QString expiry = QStringLiteral("BEAMLET_DISCOVERY_EXPIRY_MS");
        const auto sender =
            startOn(a, {{expiry, QStringLiteral("3000")},
                        {QStringLiteral("BEAMLET_SEND_STALL_MS"), QStringLiteral("4000")}});
        const auto receiver =
            startOn(b, {{expiry, QStringLiteral("3000")},
                        {QStringLiteral("BEAMLET_RECEIVE_STALL_MS"), QStringLiteral("3000")}});
        QVERIFY(sender && receiver);
        const QString receiverListed = QStringLiteral("Nearby: linux Device (192.0.2.11,");
        QVERIFY2(sender->waitForOutput(receiverListed), qPrintable(sender->output()));
        sender->command(QStringLiteral("connect 1"));
        QVERIFY2(sender->waitForOutput(QStringLiteral("✅ Connected to ")),
                 qPrintable(sender->output()));

        QTemporaryDir source;
        const QString big = writeFile(source, QStringLiteral("big.bin"), 64 * 1024 * 1024);
        QVERIFY(!big.isEmpty());
        qsizetype mark = sender->output().size();
        sender->command(QStringLiteral("send ") + big);
        QVERIFY2(QTest::qWaitFor([&] { return partialFile(*receiver).size() > 512 * 1024; }, 30000),
                 qPrintable(receiver->output()));
        const QString partial = partialFile(*receiver).filePath();
        QVERIFY2(lan.ip(words("link set eth0 down"), b), qPrintable(lan.error()));

        QVERIFY2(
            sender->waitForOutput(QStringLiteral("❌ Transfer Error: Send timed out"), 30000, mark),
            qPrintable(sender->output()));
        QVERIFY2(sender->output().indexOf(QStringLiteral("sent successfully"), mark) < 0,
                 qPrintable(sender->output()));
        QVERIFY2(QTest::qWaitFor([&] { return !QFileInfo::exists(partial); }, 30000),
                 qPrintable(receiver->output()));
        QVERIFY(!QFileInfo::exists(receiver->receivedDir() + QStringLiteral("/big.bin")));
        QVERIFY2(sender->waitForOutput(
                     QStringLiteral("No longer nearby: linux Device (192.0.2.11,"), 15000, mark),
                 qPrintable(sender->output()));

        // Back again: listed, paired and sent to as before.
        mark = sender->output().size();
        QVERIFY2(lan.ip(words("link set eth0 up"), b), qPrintable(lan.error()));
        QVERIFY2(sender->waitForOutput(receiverListed, 15000, mark), qPrintable(sender->output()));
        sender->command(QStringLiteral("connect 1"));
        QVERIFY2(sender->waitForOutput(QStringLiteral("✅ Connected to "), 15000, mark),
                 qPrintable(sender->output()));
        const QString small = writeFile(source, QStringLiteral("small.bin"), 256 * 1024);
        QVERIFY(!small.isEmpty());
        sender->command(QStringLiteral("send ") + small);
        QVERIFY2(
            sender->waitForOutput(QStringLiteral("✅ 1 file(s) sent successfully!"), 15000, mark),
            qPrintable(sender->output()));
        QCOMPARE(QFileInfo(receiver->receivedDir() + QStringLiteral("/small.bin")).size(),
                 256 * 1024);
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
