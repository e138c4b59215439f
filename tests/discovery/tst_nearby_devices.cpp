/*
 * Drives NearbyDevices with scripted datagrams and a simulated clock, and compares the list that
 * remains. Scene::run turns a text step into a datagram from a given address, or moves the clock
 * and expires entries; shown() prints the entries in list order. The table covers sequence
 * numbers, sender addresses, ports and ages, and the later tests a full list and a change of
 * subnets.
 */
#include "discovery/nearby_devices.h"

#include <QTest>

using namespace beamlet;
using namespace std::chrono_literals;

namespace {

// A list on a clock the test moves, this computer on 192.0.2.0/24 and 198.51.100.0/25.
struct Scene {
    NearbyDevices::Clock::time_point now;
    NearbyDevices list{QStringLiteral("self"), 90s};

    Scene() {
        // The /25 ends at host .127, which lets a row use .200 as a foreign address.
        list.setLocalSubnets({{QHostAddress(QStringLiteral("192.0.2.0")), 24},
                              {QHostAddress(QStringLiteral("198.51.100.0")), 25}});
    }

    // "hello ID IP SEQ [PORT] [NAME]", "answer …" alike, "bye ID IP SEQ" or "wait SECONDS".
    void run(const QString& step) {
        const QStringList words = step.split(' ');
        if (words[0] == "wait") {
            now += std::chrono::seconds(words[1].toInt());
            list.expire(now);
            return;
        }
        DiscoveryDatagram datagram;
        datagram.type = words[0] == "bye"      ? DiscoveryDatagram::Type::Bye
                        : words[0] == "answer" ? DiscoveryDatagram::Type::Answer
                                               : DiscoveryDatagram::Type::Hello;
        datagram.id = words[1];
        datagram.seq = words[3].toLongLong();
        datagram.port = words.value(4, "8080").toInt();
        // By default the name is the id in capitals, so a shown name also tells which id it came
        // from. Fields go by position: a name can be given only after a port.
        datagram.name = words.value(5, words[1].toUpper());
        list.accept(datagram, QHostAddress(words[2]), now);
    }

    QStringList shown() const {
        QStringList result;
        // link() leaves out port 8080 but shows others, such as :9090, which the expected texts
        // rely on.
        for (const NearbyDevice& device : list.devices())
            result.append(device.name + '@' + device.link());
        return result;
    }
};

}  // namespace

// Which datagrams make an entry, change it or take it away.
class NearbyDevicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("hello and answer list their senders")
            << QStringList{"hello a 192.0.2.5 1", "answer b 198.51.100.7 1 9090"}
            << QStringList{"A@192.0.2.5", "B@198.51.100.7:9090"};
        QTest::newRow("own id dropped") << QStringList{"hello self 192.0.2.5 1"} << QStringList{};
        // The first address matches neither network, .200 is past the end of the /25, and the
        // third differs from the /24 in its last network octet.
        QTest::newRow("outside every local subnet dropped")
            << QStringList{"hello a 203.0.113.5 1", "hello b 198.51.100.200 1",
                           "hello c 192.0.3.1 1"}
            << QStringList{};
        QTest::newRow("duplicate and older datagrams change nothing")
            << QStringList{"hello a 192.0.2.5 2 8080 First", "hello a 192.0.2.5 2 8080 Dup",
                           "hello a 192.0.2.5 1 8080 Old"}
            << QStringList{"First@192.0.2.5"};
        QTest::newRow("a newer datagram renames and moves it")
            << QStringList{"hello a 192.0.2.5 1 8080 First", "hello a 192.0.2.9 2 9000 Second"}
            << QStringList{"Second@192.0.2.9:9000"};
        QTest::newRow("bye removes at once")
            << QStringList{"hello a 192.0.2.5 1", "hello b 192.0.2.6 1", "bye a 192.0.2.5 2"}
            << QStringList{"B@192.0.2.6"};
        QTest::newRow("bye from another address is ignored")
            << QStringList{"hello a 192.0.2.5 1", "bye a 192.0.2.6 2"}
            << QStringList{"A@192.0.2.5"};
        // Seq 1 after 9 is accepted because the id is new; numbers are compared within one id. The
        // shared address and default port 8080 then make a2 replace a.
        QTest::newRow("a new run at the same address and port replaces the old one")
            << QStringList{"hello a 192.0.2.5 9", "hello a2 192.0.2.5 1"}
            << QStringList{"A2@192.0.2.5"};
        QTest::newRow("two copies on one computer, other ports")
            << QStringList{"hello a 192.0.2.5 1", "hello b 192.0.2.5 1 9090"}
            << QStringList{"A@192.0.2.5", "B@192.0.2.5:9090"};
        // a is 90 seconds old after the second wait and goes at exactly that age. b was refreshed
        // at 60, so at 149 it is 89 seconds old and stays.
        QTest::newRow("expires 90 s after its last datagram") << QStringList{"hello a 192.0.2.5 1",
                                                                             "hello b 192.0.2.6 1",
                                                                             "wait 60",
                                                                             "hello b 192.0.2.6 2",
                                                                             "wait 30",
                                                                             "wait 59"}
                                                              << QStringList{"B@192.0.2.6"};
        QTest::newRow("a duplicate does not keep it alive")
            << QStringList{"hello a 192.0.2.5 1", "wait 60", "hello a 192.0.2.5 1", "wait 30"}
            << QStringList{};
    }

    void rules() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, listed);
        Scene scene;
        for (const QString& step : steps) scene.run(step);
        QCOMPARE(scene.shown(), listed);
    }

    // A flood of forged senders fills the list, never beyond 64, and pushes out nobody: the
    // devices heard first stay and keep being refreshed; room comes back as entries expire.
    void floodKeepsTheListBounded() {
        Scene scene;
        scene.run("hello real 192.0.2.1 1");
        // Ports run from 1 to 5000, so no two senders share address and port; otherwise they would
        // replace each other rather than fill the list. The last octet runs from 2 to 251 and
        // never touches real at .1.
        for (int i = 0; i < 5000; ++i)
            scene.run(QStringLiteral("hello f%1 192.0.2.%2 1 %3")
                          .arg(i)
                          .arg(2 + i % 250)
                          .arg(1 + i % 60000));
        QCOMPARE(scene.list.count(), NearbyDevices::kMaxEntries);
        QCOMPARE(scene.list.devices().first().id, QStringLiteral("real"));
        scene.run("wait 80");
        // A known id is refreshed even when the list is full, while late, a new id, is refused.
        // Its port 1 at .100 matches no flood entry, so it cannot replace one.
        scene.run("hello real 192.0.2.1 2");
        scene.run("hello late 192.0.2.100 1 1");
        QCOMPARE(scene.list.count(), NearbyDevices::kMaxEntries);
        QVERIFY(!scene.list.find(QStringLiteral("late")));
        scene.run("wait 10");  // the flood's entries expire, the refreshed one stays
        QCOMPARE(scene.shown(), QStringList{"REAL@192.0.2.1"});
        // The same datagram with the same seq gets in now, so a refusal leaves no trace that would
        // make it a duplicate.
        scene.run("hello late 192.0.2.100 1 1");
        QCOMPARE(scene.list.count(), 2);
    }

    // Leaving a network forgets the devices on it.
    void leavingASubnetDropsItsDevices() {
        Scene scene;
        scene.run("hello a 192.0.2.5 1");
        scene.run("hello b 198.51.100.7 1");
        // The call replaces both subnets. b was heard on the /25 but is kept, since its address
        // lies in the new /24; a has no subnet left.
        scene.list.setLocalSubnets({{QHostAddress(QStringLiteral("198.51.100.0")), 24}});
        QCOMPARE(scene.shown(), QStringList{"B@198.51.100.7"});
    }
};

QTEST_GUILESS_MAIN(NearbyDevicesTest)
#include "tst_nearby_devices.moc"
