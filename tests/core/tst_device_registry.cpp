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
        QVERIFY(
            registry.addIfUnknown({QStringLiteral("Tablet"), listed, QStringLiteral("mobile")}));
        QCOMPARE(registry.isKnown(address), known);
        QCOMPARE(
            registry.addIfUnknown({QStringLiteral("Other"), address, QStringLiteral("unknown")}),
            !known);
        // An existing record is never updated by a later one.
        QCOMPARE(registry.devices().first().name, QStringLiteral("Tablet"));
    }

    void changesAreSignalledOnce() {
        DeviceRegistry registry;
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
        QCOMPARE(changed.count(), 3);

        const QVariantList list = registry.toVariantList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Phone"));
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("ip")).toString(),
                 QStringLiteral("10.0.0.2:9000"));
        QCOMPARE(QJsonDocument(registry.devices().first().toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"ip":"10.0.0.1","name":"A","os":"linux"})"));

        registry.clear();
        registry.clear();
        QCOMPARE(changed.count(), 4);
        QVERIFY(registry.devices().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DeviceRegistryTest)
#include "tst_device_registry.moc"
