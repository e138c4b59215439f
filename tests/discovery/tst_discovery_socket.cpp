#include "core/local_device.h"
#include "discovery/discovery.h"
#include "support/wait_until.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

using namespace beamlet;
using namespace beamlet::test;
using namespace std::chrono_literals;

namespace {

// Discovery on loopback only: the interface list names lo and 127.0.0.0/8 as the one local
// network, so nothing is sent anywhere else (lo carries neither multicast nor broadcast here).
QList<DiscoveryInterface> loopbackOnly() {
    DiscoveryInterface lo;
    lo.name = QStringLiteral("lo");
    lo.index = QNetworkInterface::interfaceIndexFromName(QStringLiteral("lo"));
    lo.address = QHostAddress(QStringLiteral("127.0.0.1"));
    lo.prefixLength = 8;
    return {lo};
}

// A peer at its own loopback address.
struct Peer {
    QUdpSocket socket;
    explicit Peer(const char* address) {
        QVERIFY(socket.bind(QHostAddress(QString::fromLatin1(address)), 0));
    }
    void send(const QByteArray& bytes, quint16 port) {
        socket.writeDatagram(bytes, QHostAddress::LocalHost, port);
    }
    void hello(const QString& id, quint16 port, int seq = 1, int httpPort = 8080) {
        DiscoveryDatagram datagram;
        datagram.id = id;
        datagram.seq = seq;
        datagram.name = id;
        datagram.port = httpPort;
        send(encodeDiscoveryDatagram(datagram), port);
    }
    std::optional<DiscoveryDatagram> receive(int timeoutMs) {
        if (!waitUntil([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return std::nullopt;
        return parseDiscoveryDatagram(socket.receiveDatagram().data());
    }
};

DiscoverySettings loopbackSettings() {
    DiscoverySettings settings;
    settings.port = 0;  // any free port
    settings.interfaces = loopbackOnly;
    return settings;
}

}  // namespace

// The discovery socket with real datagrams on loopback.
class DiscoverySocketTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A newcomer's hello is answered by unicast to where it came from, carrying this device's
    // name and port; a second newcomer from the same address within 10 s is listed but not
    // answered; another address is.
    void newcomersAreAnsweredOncePerSender() {
        LocalDevice self(QStringLiteral("Desk"), 9123);
        Discovery discovery(loopbackSettings(), &self);
        QVERIFY(discovery.start());
        const quint16 port = discovery.boundPort();

        Peer first("127.0.0.2");
        first.hello(QStringLiteral("p1"), port);
        const std::optional<DiscoveryDatagram> answer = first.receive(5000);
        QVERIFY(answer);
        QCOMPARE(int(answer->type), int(DiscoveryDatagram::Type::Answer));
        QCOMPARE(answer->id, discovery.id());
        QCOMPARE(answer->name, QStringLiteral("Desk"));
        QCOMPARE(answer->port, 9123);
        QCOMPARE(discovery.devices()->count(), 1);

        first.hello(QStringLiteral("p2"), port, 1, 9000);
        Peer second("127.0.0.3");
        second.hello(QStringLiteral("p3"), port);
        QVERIFY(second.receive(5000));
        QVERIFY(waitUntil([&] { return discovery.devices()->count() == 3; }, 5000));
        // Past the longest answer delay, nothing more came to the first sender.
        QTest::qWait(400);
        QVERIFY(!first.socket.hasPendingDatagrams());
    }

    // Answers and byes are never answered (no ping-pong), a bye removes at once, and a
    // datagram that is not ours or too long changes nothing.
    void onlyHellosAreAnsweredAndByeRemoves() {
        LocalDevice self(QStringLiteral("Desk"), 8080);
        Discovery discovery(loopbackSettings(), &self);
        QVERIFY(discovery.start());
        const quint16 port = discovery.boundPort();
        Peer peer("127.0.0.4");

        DiscoveryDatagram answer;
        answer.type = DiscoveryDatagram::Type::Answer;
        answer.id = QStringLiteral("a");
        answer.seq = 1;
        peer.send(encodeDiscoveryDatagram(answer), port);
        peer.send(QByteArray(600, '{'), port);
        peer.send("not json", port);
        QVERIFY(waitUntil([&] { return discovery.devices()->count() == 1; }, 5000));

        DiscoveryDatagram bye = answer;
        bye.type = DiscoveryDatagram::Type::Bye;
        bye.seq = 2;
        peer.send(encodeDiscoveryDatagram(bye), port);
        QVERIFY(waitUntil([&] { return discovery.devices()->count() == 0; }, 5000));
        QTest::qWait(400);
        QVERIFY(!peer.socket.hasPendingDatagrams());
    }

    // A shortened expiry forgets a silent sender by itself, without any datagram arriving.
    void silentSenderExpires() {
        DiscoverySettings settings = loopbackSettings();
        settings.expiry = 300ms;
        Discovery discovery(settings, nullptr);
        QVERIFY(discovery.start());
        Peer peer("127.0.0.5");
        peer.hello(QStringLiteral("quiet"), discovery.boundPort());
        QVERIFY(waitUntil([&] { return discovery.devices()->count() == 1; }, 5000));
        QVERIFY(waitUntil([&] { return discovery.devices()->count() == 0; }, 5000));
    }

    // Stopping empties the list, and nothing answers any more.
    void stopEmptiesTheList() {
        Discovery discovery(loopbackSettings(), nullptr);
        QVERIFY(discovery.start());
        const quint16 port = discovery.boundPort();
        Peer peer("127.0.0.6");
        peer.hello(QStringLiteral("x"), port);
        QVERIFY(waitUntil([&] { return discovery.devices()->count() == 1; }, 5000));
        discovery.stop();
        QCOMPARE(discovery.devices()->count(), 0);
        QVERIFY(!discovery.isRunning());
    }
};

QTEST_GUILESS_MAIN(DiscoverySocketTest)
#include "tst_discovery_socket.moc"
