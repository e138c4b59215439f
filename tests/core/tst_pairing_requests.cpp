/*
 * Plays short scripts of text steps against a device list and its queue of pending requests, then
 * compares both with what is expected. In the table test, Consent turns each step into one call
 * and keeps a clock that moves only on a wait step. Separate tests check the signals, roles and
 * outcomes that a user of the model sees, and what happens once the device list is destroyed.
 */
#include "core/device_registry.h"
#include "core/pairing_requests.h"

#include <QSignalSpy>
#include <QTest>

using namespace beamlet;
using namespace std::chrono_literals;

namespace {

// "name@ip" per record, readable when a comparison fails.
QStringList lines(const QList<DeviceRecord>& records) {
    QStringList result;
    for (const DeviceRecord& record : records) result.append(record.name + '@' + record.ip);
    return result;
}

// A device list and its pairing requests on a clock the test moves.
struct Consent {
    std::chrono::steady_clock::time_point now;
    DeviceRegistry devices;
    // Declared last because its initialiser takes the address of devices and a lambda that reads
    // now; it is also destroyed first, before the list it points to. The lambda holds this, so a
    // Consent must stay where it was built.
    PairingRequests requests{&devices, {}, [this] { return now; }};

    // One step of a scenario: "ask IP NAME", "allow ADDRESS", "deny ADDRESS", "list IP" (the user
    // connected to it) or "wait SECONDS".
    void run(const QString& step) {
        // A step needs a verb and at least one more word, since at(1) would be out of range
        // otherwise. Only ask reads a third word.
        const QStringList words = step.split(' ');
        const QString& verb = words.at(0);
        const QString& argument = words.at(1);
        if (verb == "ask")
            requests.ask({words.value(2, "Phone"), argument, "mobile"});
        else if (verb == "allow")
            requests.allow(argument);
        else if (verb == "deny")
            requests.deny(argument);
        else if (verb == "list")
            devices.addIfUnknown({"Listed", argument, "linux"});
        else if (verb == "wait") {
            now += std::chrono::seconds(argument.toInt());
            requests.dropLapsed();
        } else
            QFAIL(qPrintable("unknown step " + step));
    }
};

}  // namespace

// Who gets a record when: a device joins the list only with the user's consent.
class PairingRequestsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("waiting");
        QTest::addColumn<QStringList>("devices");

        QTest::newRow("a stranger waits")
            << QStringList{"ask 10.0.0.5"} << QStringList{"Phone@10.0.0.5"} << QStringList{};
        QTest::newRow("a listed address is not asked about")
            << QStringList{"list 10.0.0.5:9090", "ask 10.0.0.5"} << QStringList{}
            << QStringList{"Listed@10.0.0.5:9090"};
        // All three asks name the same host. Neither the repeat with the same port nor the one
        // without a port renames the waiting request.
        QTest::newRow("one request per address, the first kept")
            << QStringList{"ask 10.0.0.5:9090 Desk", "ask 10.0.0.5:9090 Renamed",
                           "ask 10.0.0.5 Chat"}
            << QStringList{"Desk@10.0.0.5:9090"} << QStringList{};
        QTest::newRow("allow adds the record as asked")
            << QStringList{"ask 10.0.0.5 Phone", "ask 10.0.0.6 Tab", "allow 10.0.0.5"}
            << QStringList{"Tab@10.0.0.6"} << QStringList{"Phone@10.0.0.5"};
        QTest::newRow("allow by the bare address")
            << QStringList{"ask 10.0.0.5:9090 Desk", "allow 10.0.0.5"} << QStringList{}
            << QStringList{"Desk@10.0.0.5:9090"};
        // A longer address, a shorter one and one with a port that was not in the request all
        // leave it waiting. The match is not symmetric: in the row above, an answer without a port
        // does reach a request that has one.
        QTest::newRow("allow of an address nobody asked for")
            << QStringList{"ask 10.0.0.5", "allow 10.0.0.50", "allow 10.0.0", "allow 10.0.0.5:1"}
            << QStringList{"Phone@10.0.0.5"} << QStringList{};
        QTest::newRow("deny drops and is remembered for the host")
            << QStringList{"ask 10.0.0.5", "deny 10.0.0.5", "ask 10.0.0.5", "ask 10.0.0.5:7000"}
            << QStringList{} << QStringList{};
        // 599 seconds after the denial Early is still refused; one second more makes 600 and Later
        // gets in. Had Early been queued, the first-kept rule would leave its name here instead.
        QTest::newRow("a denial ends after ten minutes")
            << QStringList{"ask 10.0.0.5",       "deny 10.0.0.5", "wait 599",
                           "ask 10.0.0.5 Early", "wait 1",        "ask 10.0.0.5 Later"}
            << QStringList{"Later@10.0.0.5"} << QStringList{};
        // At 120 seconds the first request has lapsed and Tab is only 60 seconds old. The allow
        // then finds nothing, so no device is added.
        QTest::newRow("unanswered requests lapse after two minutes")
            << QStringList{"ask 10.0.0.5", "wait 60", "ask 10.0.0.6 Tab", "wait 60",
                           "allow 10.0.0.5"}
            << QStringList{"Tab@10.0.0.6"} << QStringList{};
        QStringList flood;
        // Nine asks for eight places: P9 is turned away and is not held back for later. A single
        // arg call fills both %1 places, the address and the name.
        for (int i = 1; i <= 9; ++i) flood << QStringLiteral("ask 10.0.0.%1 P%1").arg(i);
        // P2 to P8 are seven names; the row adds P10, which takes the place freed by denying P1.
        QStringList eight;
        for (int i = 2; i <= 8; ++i) eight << QStringLiteral("P%1@10.0.0.%1").arg(i);
        QTest::newRow("at most eight wait; an answer makes room")
            << flood + QStringList{"deny 10.0.0.1", "ask 10.0.0.10 P10"}
            << eight + QStringList{"P10@10.0.0.10"} << QStringList{};
        // Listing the first host with port 8000 settles its bare request, while listing the second
        // host without a port leaves the request for port 9090 waiting. The final allow finds no
        // request and adds no second record.
        QTest::newRow("connecting to a device settles its request")
            << QStringList{"ask 10.0.0.5", "ask 10.0.0.6:9090 Desk", "list 10.0.0.5:8000",
                           "list 10.0.0.6", "allow 10.0.0.5"}
            << QStringList{"Desk@10.0.0.6:9090"}
            << QStringList{"Listed@10.0.0.5:8000", "Listed@10.0.0.6"};
    }

    void rules() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, waiting);
        QFETCH(QStringList, devices);

        Consent consent;
        for (const QString& step : steps) consent.run(step);
        QCOMPARE(lines(consent.requests.waiting()), waiting);
        QCOMPARE(lines(consent.devices.devices()), devices);
        QCOMPARE(consent.requests.rowCount(), waiting.size());
    }

    // What the window's dialog binds to, and the pairing's own step once allowed.
    void modelSignalsAndHook() {
        Consent consent;
        PairingRequests& requests = consent.requests;
        QSignalSpy requested(&requests, &PairingRequests::requested);
        QSignalSpy countChanged(&requests, &PairingRequests::countChanged);
        QSignalSpy removed(&requests, &QAbstractItemModel::rowsRemoved);
        QSignalSpy paired(&requests, &PairingRequests::pairingAllowed);
        const auto pairing = PairingRequests::Origin::Pairing;

        QCOMPARE(requests.ask({"Pixel", "10.0.0.5", "android"}, pairing),
                 PairingRequests::Outcome::Waiting);
        QCOMPARE(requests.ask({"Pixel", "10.0.0.5", "android"}, pairing),
                 PairingRequests::Outcome::AlreadyWaiting);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first(), QVariantList({"Pixel", "10.0.0.5"}));
        QCOMPARE(countChanged.count(), 1);
        QCOMPARE(requests.count(), 1);

        // Roles are looked up by name, as a QML delegate does, so the test holds no role numbers.
        // For a missing name key() returns 0, which is Qt::DisplayRole.
        const QHash<int, QByteArray> roles = requests.roleNames();
        const auto value = [&](const QByteArray& role) {
            return requests.data(requests.index(0), roles.key(role)).toString();
        };
        QCOMPARE(value("name"), QStringLiteral("Pixel"));
        QCOMPARE(value("address"), QStringLiteral("10.0.0.5"));
        QCOMPARE(value("question"),
                 QStringLiteral("Pixel (10.0.0.5) wants to connect. It will receive what you "
                                "share and can control this computer."));

        requests.allow("10.0.0.5");
        QCOMPARE(paired.count(), 1);
        QCOMPARE(paired.first(), QVariantList({"10.0.0.5"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(countChanged.count(), 2);
        QCOMPARE(lines(consent.devices.devices()), QStringList{"Pixel@10.0.0.5"});
        QCOMPARE(requests.ask({"Pixel", "10.0.0.5", "android"}), PairingRequests::Outcome::Listed);

        // Denied: no pairing is announced; nor is a message sender's allowed request.
        QCOMPARE(requests.ask({"Tab", "10.0.0.6", "mobile"}, pairing),
                 PairingRequests::Outcome::Waiting);
        requests.deny("10.0.0.6");
        QCOMPARE(requests.ask({"Tab", "10.0.0.6", "mobile"}), PairingRequests::Outcome::Denied);
        // Asked without the Pairing origin, so allowing it leaves paired at the one emission from
        // Pixel.
        QCOMPARE(requests.ask({"Pad", "10.0.0.4", "mobile"}), PairingRequests::Outcome::Waiting);
        requests.allow("10.0.0.4");
        QCOMPARE(paired.count(), 1);
        QCOMPARE(requests.count(), 0);
    }

    // The device list goes with the home screen: nothing is asked or added after it.
    void deviceListGone() {
        // Held by pointer so that the list can be destroyed while a request is waiting and the
        // model lives on.
        auto devices = std::make_unique<DeviceRegistry>();
        PairingRequests requests(devices.get());
        QCOMPARE(requests.ask({"Pixel", "10.0.0.5", "android"}), PairingRequests::Outcome::Waiting);
        devices.reset();
        requests.allow("10.0.0.5");
        QCOMPARE(requests.count(), 0);
        QCOMPARE(requests.ask({"Tab", "10.0.0.6", "mobile"}), PairingRequests::Outcome::Ignored);
    }
};

QTEST_GUILESS_MAIN(PairingRequestsTest)
#include "tst_pairing_requests.moc"
