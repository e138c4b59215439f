#include "core/preferences.h"
#include "http/http_server.h"
#include "session/home_screen_state.h"
#include "support/fake_services.h"
#include "support/temp_home.h"

#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace beamlet;
using namespace std::chrono_literals;

namespace {

NetworkInterfaceInfo wifi(QStringList addresses) {
    return {QStringLiteral("Wi-Fi"), std::move(addresses)};
}

}  // namespace

class HomeScreenStateTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;

private Q_SLOTS:
    void initialValues() {
        HomeScreenState state(test::makeTestServices().services);
        QCOMPARE(state.myDeviceName(), QStringLiteral("linux Device"));
        QVERIFY(state.localIp().isEmpty());
        QVERIFY(!state.serverRunning());
        QVERIFY(state.autoSyncClipboard());
        QVERIFY(!state.isTransferring());
        QCOMPARE(state.transferProgress(), 0.0);
        QVERIFY(state.recentClipboards().isEmpty());
        QCOMPARE(state.lastClipboardText(), std::nullopt);
    }

    void writablePropertiesSignalOnlyRealChanges_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("myDeviceName") << QByteArray("myDeviceName") << QVariant("Desk");
        QTest::newRow("isTransferring") << QByteArray("isTransferring") << QVariant(true);
        QTest::newRow("transferProgress") << QByteArray("transferProgress") << QVariant(0.25);
        QTest::newRow("isQrDialogOpen") << QByteArray("isQrDialogOpen") << QVariant(true);
        QTest::newRow("autoSyncClipboard") << QByteArray("autoSyncClipboard") << QVariant(false);
    }

    void writablePropertiesSignalOnlyRealChanges() {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);

        HomeScreenState state(test::makeTestServices().services);
        const QMetaObject* meta = state.metaObject();
        const QMetaProperty prop = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(prop.isValid() && prop.hasNotifySignal());
        QSignalSpy spy(&state, prop.notifySignal());
        const QVariant initial = prop.read(&state);

        QVERIFY(prop.write(&state, initial));
        QCOMPARE(spy.count(), 0);
        QVERIFY(prop.write(&state, value));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(prop.read(&state), value);
        QVERIFY(prop.write(&state, value));
        QCOMPARE(spy.count(), 1);
    }

    void readOnlyFieldsSignalOnlyRealChanges() {
        HomeScreenState state(test::makeTestServices().services);
        QSignalSpy ip(&state, &HomeScreenState::localIpChanged);
        QSignalSpy broadcasting(&state, &HomeScreenState::isBroadcastingClipboardChanged);
        QSignalSpy devices(&state, &HomeScreenState::connectedDevicesChanged);
        QSignalSpy server(&state, &HomeScreenState::serverChanged);

        state.setLocalIp(QStringLiteral("192.168.1.20"));
        state.setLocalIp(QStringLiteral("192.168.1.20"));
        state.setBroadcastingClipboard(true);
        state.setBroadcastingClipboard(true);
        state.setServer(nullptr);  // none before, none after
        QCOMPARE(ip.count(), 1);
        QCOMPARE(broadcasting.count(), 1);
        QCOMPARE(server.count(), 0);

        state.devices().addIfUnknown(
            {QStringLiteral("Tablet"), QStringLiteral("10.0.0.7"), QStringLiteral("mobile")});
        state.devices().addIfUnknown(
            {QStringLiteral("Tablet"), QStringLiteral("10.0.0.7"), QStringLiteral("mobile")});
        QCOMPARE(devices.count(), 1);
        const QVariantList list = state.property("connectedDevices").toList();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toMap().value(QStringLiteral("ip")).toString(),
                 QStringLiteral("10.0.0.7"));
    }

    void boundPortReplacesConfiguredPort() {
        test::TestServices fakes = test::makeTestServices();
        fakes.services.httpPort = 8080;
        HomeScreenState state(fakes.services);
        QCOMPARE(state.port(), 8080);
        state.setBoundHttpPort(43123);
        QCOMPARE(state.port(), 43123);
    }

    void recentClipboardsKeepFirstPlaceAndDropOldest() {
        HomeScreenState state(test::makeTestServices().services);
        state.addToRecentClipboards(QStringLiteral("a"));
        state.addToRecentClipboards(QStringLiteral("b"));
        state.addToRecentClipboards(QStringLiteral("a"));
        QCOMPARE(state.recentClipboards(), QStringList({"a", "b"}));

        for (int i = 0; i < HomeScreenState::kMaxRecentClipboards; ++i)
            state.addToRecentClipboards(QString::number(i));
        QCOMPARE(state.recentClipboards().size(), HomeScreenState::kMaxRecentClipboards);
        // "a" and "b" were the oldest two.
        QCOMPARE(state.recentClipboards().first(), QStringLiteral("0"));
        QCOMPARE(state.recentClipboards().last(), QStringLiteral("49"));
        state.addToRecentClipboards(QStringLiteral("10"));  // present: stays where it is
        QCOMPARE(state.recentClipboards().at(10), QStringLiteral("10"));
        QCOMPARE(state.recentClipboards().last(), QStringLiteral("49"));
    }

    void loadsSavedDeviceName() {
        preferences::saveDeviceName(QStringLiteral("Studio"));
        HomeScreenState state(test::makeTestServices().services);
        QSignalSpy spy(&state, &HomeScreenState::myDeviceNameChanged);
        QCoro::waitFor(state.loadMyDeviceName());
        QCOMPARE(state.myDeviceName(), QStringLiteral("Studio"));
        QCOMPARE(spy.count(), 1);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Beamlet"),
                  QStringLiteral("Beamlet"))
            .remove(QStringLiteral("myDeviceName"));
    }

    void refreshLocalIpUpdatesOnlyOnNewAddress() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        QSignalSpy spy(&state, &HomeScreenState::localIpChanged);

        fakes.network->interfaces = {wifi({QStringLiteral("192.168.1.20")})};
        QCoro::waitFor(state.refreshLocalIp());
        QCOMPARE(state.localIp(), QStringLiteral("192.168.1.20"));
        QCoro::waitFor(state.refreshLocalIp());
        QCOMPARE(spy.count(), 1);

        // No address at all: the last one stays.
        fakes.network->interfaces.clear();
        QCoro::waitFor(state.refreshLocalIp());
        QCOMPARE(state.localIp(), QStringLiteral("192.168.1.20"));
        QCOMPARE(spy.count(), 1);
    }

    void stateDestroyedDuringRefresh() {
        test::TestServices fakes = test::makeTestServices();
        fakes.network->interfaces = {wifi({QStringLiteral("192.168.1.20")})};
        fakes.network->listingDelay = 50ms;
        std::weak_ptr<test::FakeNetworkEnvironment> network = fakes.network;
        auto* state = new HomeScreenState(fakes.services);
        fakes = {};  // the state's copy is the only owner now

        state->refreshLocalIp();  // not awaited, as on resume
        delete state;
        // The pending refresh keeps its environment alive and finishes without the state.
        QVERIFY(!network.expired());
        QTRY_VERIFY(network.expired());
    }

    void resumeWithServerAbsentStartsIt() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        QSignalSpy server(&state, &HomeScreenState::serverChanged);

        state.onResumed();
        QTRY_VERIFY(state.serverRunning());
        QCOMPARE(server.count(), 1);
        QVERIFY(state.port() > 0);
        QCOMPARE(fakes.clipboard->readCount, 0);  // clipboard checks are not wired yet

        // Running already: only the address is looked at again.
        const int listings = fakes.network->listCalls;
        state.onResumed();
        QTRY_VERIFY(fakes.network->listCalls > listings);
        QCOMPARE(server.count(), 1);
    }
};

QTEST_MAIN(HomeScreenStateTest)
#include "tst_home_screen_state.moc"
