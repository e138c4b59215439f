/*
 * Drives a HomeScreenState built on fake services and checks what a window can see of it: property
 * values, change signals, invokable methods and the coroutines behind the dialogs and the server
 * start. Tests change the state through its sub-objects, such as localDevice() and transfer(), or
 * by name through the meta-object system as QML does, and count the signals that follow with
 * QSignalSpy. A test that steers the network, clipboard or notifier keeps the TestServices value
 * so that it can still reach the fakes. Coroutines are either awaited with QCoro::waitFor or left
 * running while a QTRY macro spins the event loop. Saved preferences outlast a single test, so a
 * test that stores a device name removes it again.
 */
#include "client/clipboard_watch.h"
#include "core/clipboard_memory.h"
#include "core/device_registry.h"
#include "core/local_device.h"
#include "core/pairing_requests.h"
#include "core/preferences.h"
#include "core/transfer_display.h"
#include "history/history_list.h"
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

// One object of this class serves the whole run, so m_home exists from before the first test until
// after the last. The HomeScreenState is built anew in each test and data row.
class HomeScreenStateTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;

private Q_SLOTS:
    void initialValues() {
        // No name is loaded here, so myDeviceName() gives the default. The temporary TestServices
        // may go at the end of the line, as the test needs no fake afterwards.
        HomeScreenState state(test::makeTestServices().services);
        QCOMPARE(state.myDeviceName(), QStringLiteral("linux Device"));
        QVERIFY(state.localIp().isEmpty());
        QVERIFY(!state.serverRunning());
        QVERIFY(state.autoSyncClipboard());
        QVERIFY(!state.isTransferring());
        // QCOMPARE compares doubles relative to their size, so against 0.0 nothing but an exact
        // zero passes.
        QCOMPARE(state.transferProgress(), 0.0);
        QVERIFY(state.recentClipboards().isEmpty());
        // nullopt means that no text has been seen yet, which differs from having seen an empty
        // one.
        QCOMPARE(state.lastClipboardText(), std::nullopt);
    }

    void writablePropertiesSignalOnlyRealChanges_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");

        // The value must differ from the property's initial one, here true. An equal value would
        // make the first real write silent and the count of 1 would fail.
        QTest::newRow("autoSyncClipboard") << QByteArray("autoSyncClipboard") << QVariant(false);
    }

    void writablePropertiesSignalOnlyRealChanges() {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);

        HomeScreenState state(test::makeTestServices().services);
        const QMetaObject* meta = state.metaObject();
        // An unknown name gives index -1, and property(-1) is an invalid QMetaProperty. The check
        // on the next line therefore has to come before the notify signal is used.
        const QMetaProperty prop = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(prop.isValid() && prop.hasNotifySignal());
        QSignalSpy spy(&state, prop.notifySignal());
        const QVariant initial = prop.read(&state);

        // For autoSyncClipboard the writes are true, false, false, and the signal counts after
        // them 0, 1, 1. The write reports success even when the value is the same, so the spy is
        // what tells a real change.
        QVERIFY(prop.write(&state, initial));
        QCOMPARE(spy.count(), 0);
        QVERIFY(prop.write(&state, value));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(prop.read(&state), value);
        QVERIFY(prop.write(&state, value));
        QCOMPARE(spy.count(), 1);
    }

    // What only the program changes cannot be written from the window: an unsaved own name, the
    // dialog mark the pairing route reads, the history.
    void windowCannotWriteProgramState() {
        HomeScreenState state(test::makeTestServices().services);
        for (QObject* object :
             {static_cast<QObject*>(&state), static_cast<QObject*>(state.history())})
            for (const char* name : {"myDeviceName", "isQrDialogOpen", "entries"}) {
                const QMetaObject* meta = object->metaObject();
                const int index = meta->indexOfProperty(name);
                // Each name is looked up on both objects, and neither has to own all three, so a
                // name the object lacks is passed over.
                if (index < 0) continue;
                QVERIFY2(!meta->property(index).isWritable(), name);
            }
    }

    void readOnlyFieldsSignalOnlyRealChanges() {
        HomeScreenState state(test::makeTestServices().services);
        QSignalSpy ip(&state, &HomeScreenState::localIpChanged);
        QSignalSpy broadcasting(&state, &HomeScreenState::isBroadcastingClipboardChanged);
        QSignalSpy devices(&state, &HomeScreenState::connectedDevicesChanged);
        QSignalSpy server(&state, &HomeScreenState::serverChanged);

        QSignalSpy transferring(&state, &HomeScreenState::isTransferringChanged);
        QSignalSpy progress(&state, &HomeScreenState::transferProgressChanged);

        // Each setter is called twice with the same value. The first call is a change and signals,
        // the second must stay silent, hence the counts of 1 below.
        state.localDevice().setLocalIp(QStringLiteral("192.168.1.20"));
        state.localDevice().setLocalIp(QStringLiteral("192.168.1.20"));
        state.clipboardWatch().setBroadcasting(true);
        state.clipboardWatch().setBroadcasting(true);
        state.setServer(nullptr);  // none before, none after
        QCOMPARE(ip.count(), 1);
        QCOMPARE(broadcasting.count(), 1);
        QCOMPARE(server.count(), 0);

        // Shown by the program, never written by the window.
        for (const char* name : {"isTransferring", "transferProgress", "localIp", "port"}) {
            // isWritable() looks at the property's declaration, not at C++ setters. The program
            // can thus still change these values through localDevice() and transfer() while QML
            // cannot assign them.
            const QMetaProperty prop =
                state.metaObject()->property(state.metaObject()->indexOfProperty(name));
            QVERIFY2(prop.isValid() && !prop.isWritable() && prop.hasNotifySignal(), name);
        }
        state.transfer().setTransferring(true);
        state.transfer().setTransferring(true);
        state.transfer().setProgress(0.25);
        state.transfer().setProgress(0.25);
        QCOMPARE(transferring.count(), 1);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(state.property("transferProgress").toDouble(), 0.25);

        state.devices().addIfUnknown(
            {QStringLiteral("Tablet"), QStringLiteral("10.0.0.7"), QStringLiteral("mobile")});
        // The same device again is already known, so neither the list nor the signal count grows.
        state.devices().addIfUnknown(
            {QStringLiteral("Tablet"), QStringLiteral("10.0.0.7"), QStringLiteral("mobile")});
        QCOMPARE(devices.count(), 1);
        // This is the list in the form QML can read, one map per device with the address under
        // "ip".
        const QVariantList list = state.devices().toVariantList();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toMap().value(QStringLiteral("ip")).toString(),
                 QStringLiteral("10.0.0.7"));
    }

    void boundPortReplacesConfiguredPort() {
        test::TestServices fakes = test::makeTestServices();
        // Set before the state is built, because the configured port comes in with the services
        // handed to the constructor.
        fakes.services.httpPort = 8080;
        HomeScreenState state(fakes.services);
        QCOMPARE(state.port(), 8080);
        // Setting the port on the local device, as happens once a server has bound one, takes
        // precedence over the 8080 from the services.
        state.localDevice().setPort(43123);
        QCOMPARE(state.port(), 43123);
    }

    void recentClipboardsKeepFirstPlaceAndDropOldest() {
        HomeScreenState state(test::makeTestServices().services);
        ClipboardMemory& memory = state.clipboardMemory();
        memory.addToRecent(QStringLiteral("a"));
        memory.addToRecent(QStringLiteral("b"));
        memory.addToRecent(QStringLiteral("a"));
        // Adding "a" a second time neither duplicates it nor moves it to the end, so the order
        // stays that of first arrival.
        QCOMPARE(state.recentClipboards(), QStringList({"a", "b"}));

        // With a limit of 50 this adds "0" to "49" behind "a" and "b". That is 52 texts for 50
        // places, so the front two drop out and "0" becomes the first.
        for (int i = 0; i < ClipboardMemory::kMaxRecent; ++i)
            memory.addToRecent(QString::number(i));
        QCOMPARE(state.recentClipboards().size(), ClipboardMemory::kMaxRecent);
        // "a" and "b" were the oldest two.
        QCOMPARE(state.recentClipboards().first(), QStringLiteral("0"));
        // This literal and the index 10 below assume a limit of 50, so both must be looked at
        // again if kMaxRecent changes.
        QCOMPARE(state.recentClipboards().last(), QStringLiteral("49"));
        memory.addToRecent(QStringLiteral("10"));  // present: stays where it is
        // After the loop each number stands at its own index. Had "10" been moved to the end, "11"
        // would be at index 10 and "10" would be last.
        QCOMPARE(state.recentClipboards().at(10), QStringLiteral("10"));
        QCOMPARE(state.recentClipboards().last(), QStringLiteral("49"));
    }

    void loadsSavedDeviceName() {
        preferences::saveDeviceName(QStringLiteral("Studio"));
        HomeScreenState state(test::makeTestServices().services);
        // The spy starts after construction, so the one signal counted belongs to
        // loadMyDeviceName(). The constructor does not take up the saved name by itself.
        QSignalSpy spy(&state, &HomeScreenState::myDeviceNameChanged);
        QCoro::waitFor(state.loadMyDeviceName());
        QCOMPARE(state.myDeviceName(), QStringLiteral("Studio"));
        QCOMPARE(spy.count(), 1);
        // The saved name would otherwise reach later tests. The blank rows of changeMyDeviceName,
        // for one, expect that nothing is stored.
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
        // The second look finds the same address, so the value is written at most once and the
        // signal count stays at 1.
        QCoro::waitFor(state.refreshLocalIp());
        QCOMPARE(spy.count(), 1);

        // No address at all: the last one stays.
        fakes.network->interfaces.clear();
        // An empty listing is not taken as a new, empty address, so a short loss of network does
        // not blank what the window shows.
        QCoro::waitFor(state.refreshLocalIp());
        QCOMPARE(state.localIp(), QStringLiteral("192.168.1.20"));
        QCOMPARE(spy.count(), 1);
    }

    void stateDestroyedDuringRefresh() {
        test::TestServices fakes = test::makeTestServices();
        fakes.network->interfaces = {wifi({QStringLiteral("192.168.1.20")})};
        // The delay keeps the refresh suspended past the delete below. Without it the listing
        // could finish first and the test would show nothing about a destroyed state.
        fakes.network->listingDelay = 50ms;
        // A weak pointer watches the fake without keeping it alive, so expired() tells exactly
        // when the last owner has let go.
        std::weak_ptr<test::FakeNetworkEnvironment> network = fakes.network;
        auto* state = new HomeScreenState(fakes.services);
        fakes = {};  // the state's copy is the only owner now

        // The returned task is dropped, but a QCoro coroutine that has started runs on without it.
        // It has to hold its own reference to the network, as the state's copy goes with the
        // delete.
        state->refreshLocalIp();  // not awaited, as on resume
        delete state;
        // The pending refresh keeps its environment alive and finishes without the state.
        QVERIFY(!network.expired());
        // The last reference goes once the coroutine ends, after the 50 ms delay. A refresh that
        // never finished would keep the fake alive and fail here.
        QTRY_VERIFY(network.expired());
    }

    void resumeWithServerAbsentStartsIt() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        QSignalSpy server(&state, &HomeScreenState::serverChanged);

        state.onResumed();
        // onResumed() gives nothing to await, so the event loop has to turn until the start is
        // through.
        QTRY_VERIFY(state.serverRunning());
        QCOMPARE(server.count(), 1);
        // A port above 0 shows that the port really bound has replaced the configured 0.
        QVERIFY(state.port() > 0);
        QCOMPARE(fakes.clipboard->readCount, 0);  // clipboard checks are not wired yet

        // Running already: only the address is looked at again.
        const int listings = fakes.network->listCalls;
        state.onResumed();
        // Waiting for another listing proves that the second resume has done its work. Without the
        // wait, the signal count could be read before a wrong second start had a chance to show.
        QTRY_VERIFY(fakes.network->listCalls > listings);
        QCOMPARE(server.count(), 1);
    }

    // Whoever hears that the server runs already reads the port it bound, not the configured 0.
    void portIsSetBeforeTheServerIsAnnounced() {
        HomeScreenState state(test::makeTestServices().services);
        QSignalSpy portChanged(&state, &HomeScreenState::portChanged);
        // No port is -1, so the checks below also fail if the slot never ran.
        int portSeen = -1;
        // The slot runs directly within the emission, so it records the port at that very moment.
        // Reading it after waitFor would not notice a port that was set too late.
        connect(&state, &HomeScreenState::serverChanged, this, [&] { portSeen = state.port(); });
        QCoro::waitFor(state.initServer());
        QVERIFY(state.serverRunning());
        // serverPort() is a 16-bit type while port() is an int, and QCOMPARE wants both sides to
        // have the same type.
        QCOMPARE(portSeen, int(state.server()->serverPort()));
        QVERIFY(portSeen > 0);
        QCOMPARE(portChanged.count(), 1);
    }

    // The window's switch is the property: switching on must look at the clipboard at once.
    void writingAutoSyncOnChecksTheClipboard() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        state.devices().addIfUnknown(
            {QStringLiteral("Tablet"), QStringLiteral("127.0.0.1:1"), QStringLiteral("mobile")});
        // Syncing is on by default, and writing the same value is no change. It has to be switched
        // off first for the later write to count as switching on.
        QVERIFY(state.setProperty("autoSyncClipboard", false));
        fakes.clipboard->text = QStringLiteral("fresh text");
        // Taken after switching off and just before switching on, so that exactly one further read
        // can be put down to the switch.
        const int reads = fakes.clipboard->readCount;
        QVERIFY(state.setProperty("autoSyncClipboard", true));
        // The check runs asynchronously after the property write has returned, hence the retrying
        // comparisons.
        QTRY_COMPARE(fakes.clipboard->readCount, reads + 1);
        QTRY_COMPARE(state.lastClipboardText(), QStringLiteral("fresh text"));
    }

    // Each home screen keeps its own history: two peers in one process do not share one.
    void historyBelongsToItsScreen() {
        HomeScreenState first(test::makeTestServices().services);
        HomeScreenState second(test::makeTestServices().services);
        QVERIFY(first.history()->entries().isEmpty());
        first.history()->prepend(QStringLiteral("💬 Message from A: hi"));
        QCOMPARE(first.history()->entries().size(), 1);
        QVERIFY(second.history()->entries().isEmpty());
    }

    void changeMyDeviceName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("shown");  // and saved, when changed

        QTest::newRow("plain") << "Studio" << true << "Studio";
        QTest::newRow("spaces around") << "  Studio PC  " << true << "Studio PC";
        // A name that is blank after trimming is refused, so the default stays and nothing is
        // saved.
        QTest::newRow("only spaces") << "   " << false << "linux Device";
        QTest::newRow("empty") << "" << false << "linux Device";
    }

    void changeMyDeviceName() {
        QFETCH(QString, typed);
        QFETCH(bool, changed);
        QFETCH(QString, shown);

        HomeScreenState state(test::makeTestServices().services);
        // The lookup needs the normalized signature, with a plain QString even if the parameter is
        // a const reference. It shows that QML can call the method.
        QVERIFY(state.metaObject()->indexOfMethod("changeMyDeviceName(QString)") >= 0);
        QCOMPARE(state.changeMyDeviceName(typed), changed);
        QCOMPARE(state.myDeviceName(), shown);
        // A refused name must leave no trace in the settings either, so nullopt is expected rather
        // than an empty string.
        QCOMPARE(preferences::storedDeviceName(),
                 changed ? std::optional<QString>(shown) : std::nullopt);
        // The rows share one settings store. Left in place, "Studio PC" from the second row would
        // make the "only spaces" row fail, as that one expects nothing stored.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Beamlet"),
                  QStringLiteral("Beamlet"))
            .remove(QStringLiteral("myDeviceName"));
    }

    // A device's name changes on this device only; a name of spaces is a name, nothing is not.
    // Devices are named by address, so a row that moves meanwhile still gets its own name.
    void renameAndDisconnect() {
        HomeScreenState state(test::makeTestServices().services);
        state.devices().addIfUnknown(
            {QStringLiteral("Phone"), QStringLiteral("10.0.0.7"), QStringLiteral("android")});
        state.devices().addIfUnknown(
            {QStringLiteral("Desk"), QStringLiteral("10.0.0.8"), QStringLiteral("linux")});
        state.devices().addIfUnknown(
            {QStringLiteral("Tab"), QStringLiteral("10.0.0.9"), QStringLiteral("mobile")});
        QMetaObject::invokeMethod(&state, "renameDevice", Q_ARG(QString, "10.0.0.8"),
                                  Q_ARG(QString, "  "));
        // An empty name and an unknown address are both ignored without an error, so Phone keeps
        // its name and no device called Nobody appears.
        state.renameDevice(QStringLiteral("10.0.0.7"), QString());
        state.renameDevice(QStringLiteral("10.0.0.99"), QStringLiteral("Nobody"));
        QCOMPARE(state.devices().devices().at(0).name, QStringLiteral("Phone"));
        QCOMPARE(state.devices().devices().at(1).name, QStringLiteral("  "));
        // The rename dialog was opened for Tab; Phone is forgotten before the answer comes.
        QVERIFY(QMetaObject::invokeMethod(&state, "forgetDevice", Q_ARG(QString, "10.0.0.7")));
        // With Phone gone, Desk is at index 0 and Tab at index 1. An index of 2 remembered from
        // when the dialog opened would now point past the end, while the address still finds Tab.
        state.renameDevice(QStringLiteral("10.0.0.9"), QStringLiteral("Kitchen"));
        QCOMPARE(state.devices().devices().at(0).name, QStringLiteral("  "));
        QCOMPARE(state.devices().devices().at(1).name, QStringLiteral("Kitchen"));

        // Created after the renames and the forgetting, so it counts the signals of
        // disconnectAll() alone: one for the whole list, not one for each of the two devices.
        QSignalSpy changed(&state, &HomeScreenState::connectedDevicesChanged);
        QMetaObject::invokeMethod(&state, "disconnectAll");
        QCOMPARE(state.devices().count(), 0);
        QCOMPARE(changed.count(), 1);
    }

    // What the window shows of the address and the transfer, worked out here rather than in QML.
    void shownAddresses_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("endpoint");

        QTest::newRow("no address") << "" << 8080 << ""
                                    << ""
                                    << "";
        // The link leaves out the usual port 8080, while the browser address and the endpoint
        // spell it out.
        QTest::newRow("usual port") << "192.168.1.20" << 8080 << "BEAMLET://192.168.1.20"
                                    << "http://192.168.1.20:8080"
                                    << "192.168.1.20:8080";
        // A moved port must still pair, so the link names it.
        QTest::newRow("moved port") << "10.0.0.5" << 9090 << "BEAMLET://10.0.0.5:9090"
                                    << "http://10.0.0.5:9090"
                                    << "10.0.0.5:9090";
    }

    void shownAddresses() {
        QFETCH(QString, ip);
        QFETCH(int, port);
        HomeScreenState state(test::makeTestServices().services);
        // The port is set before the spy exists, so that a signal caused by the port is not taken
        // for one caused by the address.
        state.localDevice().setPort(port);
        QSignalSpy changed(&state, &HomeScreenState::addressChanged);
        state.localDevice().setLocalIp(ip);
        QFETCH(QString, link);
        QFETCH(QString, browser);
        QFETCH(QString, endpoint);
        QCOMPARE(state.property("connectionLink").toString(), link);
        QCOMPARE(state.property("browserAddress").toString(), browser);
        QCOMPARE(state.property("hostAndPort").toString(), endpoint);
        // In the "no address" row an empty address replaces an empty one, which is no change and
        // must not signal.
        QCOMPARE(changed.isEmpty(), ip.isEmpty());
    }

    void transferPercent_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("shown");

        QTest::newRow("start") << 0.0 << "0.0%";
        // 0.12345 is 12.345 percent and becomes 12.3 with one decimal. In the next row 12.355 lies
        // above the midpoint 12.35 and becomes 12.4.
        QTest::newRow("rounds down") << 0.12345 << "12.3%";
        QTest::newRow("rounds up") << 0.12355 << "12.4%";
        QTest::newRow("half") << 0.5 << "50.0%";
        // 99.996 percent already rounds to 100.0, so the text alone does not tell that a transfer
        // has finished.
        QTest::newRow("nearly done") << 0.99996 << "100.0%";
        QTest::newRow("done") << 1.0 << "100.0%";
    }

    void transferPercent() {
        QFETCH(double, progress);
        QFETCH(QString, shown);
        HomeScreenState state(test::makeTestServices().services);
        QSignalSpy changed(&state, &HomeScreenState::transferProgressChanged);
        state.transfer().begin();
        state.transfer().setProgress(progress);
        QCOMPARE(state.property("transferPercent").toString(), shown);
        // On a new state begin() leaves the progress at 0.0, so setting 0.0 is no change. Any
        // other row brings exactly one signal.
        QCOMPARE(changed.count(), progress == 0.0 ? 0 : 1);
    }

    void qrDialogLooksForANewerAddressFirst() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        state.localDevice().setPort(8080);
        state.localDevice().setLocalIp(QStringLiteral("192.168.1.20"));
        fakes.network->interfaces = {wifi({QStringLiteral("192.168.1.33")})};
        // The delay opens a gap between the call and the request to the window, in which the two
        // checks after the call can look.
        fakes.network->listingDelay = 20ms;
        QSignalSpy requested(&state, &HomeScreenState::qrDialogRequested);
        QString linkWhenShown;
        // The link is captured inside the signal, since that is when the window draws it. It must
        // already hold the new address, not the .20 set above.
        connect(&state, &HomeScreenState::qrDialogRequested, this,
                [&] { linkWhenShown = state.connectionLink(); });

        QMetaObject::invokeMethod(&state, "openQrDialog");
        QVERIFY(state.isQrDialogOpen());  // at once: a pairing meanwhile must close it
        QVERIFY(requested.isEmpty());
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(linkWhenShown, QStringLiteral("BEAMLET://192.168.1.33"));

        // No address to be found: the dialog still opens, with the spinner.
        HomeScreenState offline(test::makeTestServices().services);
        QSignalSpy offlineRequested(&offline, &HomeScreenState::qrDialogRequested);
        offline.openQrDialog();
        QTRY_COMPARE(offlineRequested.count(), 1);
        QVERIFY(offline.connectionLink().isEmpty());
    }

    // A pairing while the dialog is still looking for an address: it never shows.
    void pairingWhileQrDialogIsPrepared() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        fakes.network->listingDelay = 20ms;
        QSignalSpy requested(&state, &HomeScreenState::qrDialogRequested);
        QSignalSpy closing(&state, &HomeScreenState::closeTopDialogRequested);
        // The coroutine runs up to its first suspension before the call returns, so the open mark
        // is already set on the next line.
        QCoro::Task<> preparing = state.prepareQrDialog();
        QVERIFY(state.isQrDialogOpen());
        // Closing clears the mark while the address lookup is pending. The preparation has to look
        // at the mark again after the lookup, or it would ask for a dialog nobody wants any more.
        state.closeTopDialog();
        QCoro::waitFor(std::move(preparing));
        QVERIFY(requested.isEmpty());
        QVERIFY(!state.isQrDialogOpen());
        QCOMPARE(closing.count(), 1);
        // With no dialog open, a pairing asks nothing of the window.
        state.closeTopDialog();
        QCOMPARE(closing.count(), 1);

        // An allowed pairing closes it; an allowed message sender does not.
        QCoro::waitFor(state.prepareQrDialog());
        // Asked without an Origin, the request counts as one from a message sender, so allowing it
        // leaves the dialog open and the closing count at 1.
        state.pairingRequests()->ask(
            {QStringLiteral("Pad"), QStringLiteral("10.0.0.4"), QStringLiteral("mobile")});
        state.pairingRequests()->allow(QStringLiteral("10.0.0.4"));
        QVERIFY(state.isQrDialogOpen());
        state.pairingRequests()->ask(
            {QStringLiteral("Pixel"), QStringLiteral("10.0.0.5"), QStringLiteral("android")},
            PairingRequests::Origin::Pairing);
        state.pairingRequests()->allow(QStringLiteral("10.0.0.5"));
        QVERIFY(!state.isQrDialogOpen());
        QCOMPARE(closing.count(), 2);
    }

    // A connect arriving while the server starts waits for that start instead of running a
    // second one.
    void oneServerStartAtATime() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        fakes.network->listingDelay = 20ms;
        QSignalSpy server(&state, &HomeScreenState::serverChanged);
        QCoro::Task<> starting = state.initServer();
        // The connect and the resume both come in before the event loop turns again, so they meet
        // a start that is still under way.
        QCoro::Task<> connecting = state.ensureServerRunning();
        state.onResumed();
        // The connecting task is awaited first on purpose: when it ends the server must be
        // running, even though the test has not yet awaited the start itself.
        QCoro::waitFor(std::move(connecting));
        QVERIFY(state.serverRunning());
        QCoro::waitFor(std::move(starting));
        QCOMPARE(server.count(), 1);
    }

    void webShareNeedsAnAddress() {
        test::TestServices fakes = test::makeTestServices();
        HomeScreenState state(fakes.services);
        QSignalSpy requested(&state, &HomeScreenState::webShareDialogRequested);
        QCoro::waitFor(state.prepareWebShareDialog());
        QVERIFY(requested.isEmpty());
        // Without an address the user gets a message in place of a dialog that would have nothing
        // to show.
        QCOMPARE(fakes.notifier->texts(), QStringList{"Waiting for network connection..."});

        // Looked for again when it is needed.
        fakes.network->interfaces = {wifi({QStringLiteral("192.168.1.20")})};
        QCoro::waitFor(state.prepareWebShareDialog());
        QCOMPARE(requested.count(), 1);
        // No server is started in this test, so the port is still the configured 0. The address
        // travels as the signal's first argument.
        QCOMPARE(requested.first().first().toString(), QStringLiteral("http://192.168.1.20:0"));

        QCoro::waitFor(state.copyBrowserAddress(QStringLiteral("http://192.168.1.20:8080")));
        QCOMPARE(fakes.clipboard->written, QStringList{"http://192.168.1.20:8080"});
        QCOMPARE(fakes.notifier->lastText(), QStringLiteral("URL copied to clipboard!"));

        // A clipboard that refuses: nothing claims it was copied.
        fakes.clipboard->failWrites = true;
        QCoro::waitFor(state.copyBrowserAddress(QStringLiteral("http://192.168.1.20:8080")));
        // The two are the network message and the first copy's confirmation; the refused copy adds
        // none.
        QCOMPARE(fakes.notifier->shown.size(), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc code has to be included after it, or
// the test does not link.
QTEST_MAIN(HomeScreenStateTest)
#include "tst_home_screen_state.moc"
