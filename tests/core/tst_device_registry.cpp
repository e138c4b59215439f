/*
 * Checks the list of known devices as a store, as a Qt item model and as the input to the
 * PC-or-not decision. Records are told apart by address alone: the first record for an address
 * stays, and later ones are turned away without a signal. The tests count signals as well as
 * contents, because a view relies on one notification for each real change and none for a call
 * that changes nothing.
 */
#include "core/device_kind.h"
#include "core/device_registry.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace beamlet;

class DeviceRegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void knownDevice_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("known");

        QTest::newRow("same address") << "192.168.1.9"
                                      << "192.168.1.9" << true;
        QTest::newRow("listed with port, plain asked") << "192.168.1.9:9090"
                                                       << "192.168.1.9" << true;
        QTest::newRow("same address and port") << "192.168.1.9:9090"
                                               << "192.168.1.9:9090" << true;
        // The port of the question is not stripped: only the listed record's is.
        QTest::newRow("plain listed, port asked") << "192.168.1.9"
                                                  << "192.168.1.9:9090" << false;
        // The listed address begins with the one asked for, so a plain prefix comparison would
        // wrongly report a match.
        QTest::newRow("prefix only") << "192.168.1.90"
                                     << "192.168.1.9" << false;
        QTest::newRow("other address") << "10.0.0.7"
                                       << "10.0.0.8" << false;
    }

    void knownDevice() {
        QFETCH(QString, listed);
        QFETCH(QString, address);
        QFETCH(bool, known);

        DeviceRegistry registry;
        // The registry is empty here, so adding must succeed whatever the row holds.
        QVERIFY(
            registry.addIfUnknown({QStringLiteral("Tablet"), listed, QStringLiteral("mobile")}));
        QCOMPARE(registry.isKnown(address), known);
        // Adding has to agree with isKnown(): it returns true exactly when the address was not
        // known. Name and system differ from the first record, which shows that they play no part
        // in the match.
        QCOMPARE(
            registry.addIfUnknown({QStringLiteral("Other"), address, QStringLiteral("unknown")}),
            !known);
        // An existing record is never updated by a later one.
        QCOMPARE(registry.devices().first().name, QStringLiteral("Tablet"));
    }

    void changesAreSignalledOnce() {
        DeviceRegistry registry;
        // The spy has to exist before the first addition, as it records only signals sent after
        // its construction.
        QSignalSpy changed(&registry, &DeviceRegistry::changed);

        registry.addIfUnknown(
            {QStringLiteral("A"), QStringLiteral("10.0.0.1"), QStringLiteral("linux")});
        registry.addIfUnknown(
            {QStringLiteral("B"), QStringLiteral("10.0.0.2:9000"), QStringLiteral("mobile")});
        registry.addIfUnknown(
            {QStringLiteral("A again"), QStringLiteral("10.0.0.1"), QStringLiteral("linux")});
        QCOMPARE(changed.count(), 2);

        registry.rename(1, QStringLiteral("Phone"));
        registry.rename(1, QStringLiteral("Phone"));   // no change
        registry.rename(5, QStringLiteral("Nobody"));  // out of range: ignored
        // Only the first of the three renames counts, which brings the total from 2 to 3.
        QCOMPARE(changed.count(), 3);

        const QVariantList list = registry.toVariantList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Phone"));
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("ip")).toString(),
                 QStringLiteral("10.0.0.2:9000"));
        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared
        // byte for byte.
        QCOMPARE(QJsonDocument(registry.devices().first().toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"ip":"10.0.0.1","name":"A","os":"linux"})"));

        registry.clear();
        registry.clear();
        // Clearing twice adds one signal, 3 to 4, since the second call finds nothing to remove.
        QCOMPARE(changed.count(), 4);
        QVERIFY(registry.devices().isEmpty());
    }

    void deviceKind_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pc");

        // A device counts as a PC if either its system or its name says so. The system has to
        // match as a whole word in any case, while for the name a fragment is enough.
        QTest::newRow("phone") << "android"
                               << "My Phone" << false;
        QTest::newRow("pc in the name") << "android"
                                        << "Work-PC" << true;
        // The letters "pc" inside "epcot" are sufficient. This row pins the loose match on names,
        // so a stricter rule would break it.
        QTest::newRow("pc inside a word") << "mobile"
                                          << "epcot" << true;
        QTest::newRow("linux in any case") << "Linux"
                                           << "Box" << true;
        QTest::newRow("macos") << "macos"
                               << "Studio" << true;
        QTest::newRow("desktop os") << "desktop"
                                    << "x" << true;
        QTest::newRow("windows os") << "windows"
                                    << "x" << true;
        // The counterpart for the system: containing "linux" is not enough.
        QTest::newRow("os only contains a system") << "linux-ish"
                                                   << "x" << false;
        QTest::newRow("laptop") << "unknown"
                                << "Anna's LAPTOP" << true;
        QTest::newRow("macbook") << ""
                                 << "MacBook Air" << true;
        QTest::newRow("computer") << ""
                                  << "Computer" << true;
        QTest::newRow("tablet") << "ios"
                                << "iPad" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }

    void deviceKind() {
        QFETCH(QString, os);
        QFETCH(QString, name);
        QFETCH(bool, pc);
        QCOMPARE(isPcDevice({name, QStringLiteral("10.0.0.1"), os}), pc);
    }

    // A view redraws one row per change: additions insert rows, a rename changes one row.
    void modelReportsRowChanges() {
        DeviceRegistry registry;
        // The spies listen to the base class signals, the ones a view connects to, and not to the
        // registry's own changed().
        QSignalSpy inserted(&registry, &QAbstractItemModel::rowsInserted);
        QSignalSpy dataChanged(&registry, &QAbstractItemModel::dataChanged);
        registry.addIfUnknown(
            {QStringLiteral("Phone"), QStringLiteral("10.0.0.1"), QStringLiteral("android")});
        registry.addIfUnknown(
            {QStringLiteral("Desk"), QStringLiteral("10.0.0.2:9090"), QStringLiteral("linux")});
        QCOMPARE(inserted.count(), 2);
        // Argument 1 of rowsInserted is the first new row. The second device goes in at row 1, so
        // additions go to the end.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(registry.rowCount(), 2);

        const QHash<int, QByteArray> roles = registry.roleNames();
        // Finds the role number by its name, the way QML addresses it. key() returns 0 for a name
        // that is not in the table, so a misspelt role would silently read another one.
        const auto value = [&](int row, const QByteArray& role) {
            return registry.data(registry.index(row), roles.key(role));
        };
        QCOMPARE(value(1, "name").toString(), QStringLiteral("Desk"));
        QCOMPARE(value(1, "ip").toString(), QStringLiteral("10.0.0.2:9090"));
        QCOMPARE(value(1, "os").toString(), QStringLiteral("linux"));
        QCOMPARE(value(1, "isPc").toBool(), true);
        QCOMPARE(value(0, "isPc").toBool(), false);

        registry.rename(0, QStringLiteral("Laptop"));
        QCOMPARE(dataChanged.count(), 1);
        // Argument 0 is the top left index of the changed area.
        QCOMPARE(dataChanged.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(value(0, "isPc").toBool(), true);  // the kind follows the name
    }
};

QTEST_GUILESS_MAIN(DeviceRegistryTest)
#include "tst_device_registry.moc"
