// The home screen in the program's real window: what it shows for this device and for the
// connected devices, what its controls do, and that a screen reader can reach all of it.
#include "accessible_tree.h"
#include "core/transfer_display.h"
#include "home_window_fixture.h"
#include "support/client_fakes.h"
#include "support/temp_home.h"
#include "ui/app_theme_controller.h"
#include "ui_test_main.h"

#include <QQuickItem>
#include <QTest>

using namespace beamlet;
using test::colorsClose;

namespace {

// The nearby tests check both that this text is shown and that it is absent, so it is kept in one
// place. An absence check against an outdated wording would pass without testing anything.
const QString kNearbyHint = QStringLiteral(
    "No device found nearby yet. Finding them needs the same Wi-Fi; a guest network or "
    "access-point isolation, a firewall or a VPN usually stops it. The QR code and a typed "
    "address always work.");

// Every visible node of the window's accessibility tree.
QList<QAccessibleInterface*> allNodes(QWindow* window) {
    // Depth first, each parent before its children and the children in index order.
    // cardButtonsActOnTheirDevice relies on this order to tell one card's button from the next.
    QList<QAccessibleInterface*> nodes;
    // A std::function rather than auto, because the lambda calls itself by name through the
    // reference capture.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // An invisible node ends the walk for its whole subtree, so a child that does not itself
        // report being invisible is still left out under a hidden parent.
        if (!node || !node->isValid() || node->state().invisible) return;
        nodes.append(node);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return nodes;
}

// Counts exact matches of role and full name, for checks where one match too many is as wrong as
// none. "Work-PC" is therefore not counted when "PC" is asked for.
int countShown(QWindow* window, QAccessible::Role role, const QString& name) {
    int count = 0;
    for (QAccessibleInterface* node : allNodes(window))
        count += node->role() == role && node->text(QAccessible::Name) == name;
    return count;
}

}  // namespace

// Drives a complete home window and checks it through its accessibility tree. Each test function
// gets a window of its own from init() and loses it in cleanup(), so tests may change devices,
// progress or discovery without undoing it. Changes made through the state objects reach the
// window with a delay: the first check after a change is usually a QTRY_ one, and plain checks
// follow once the new layout is known to be up.
class HomeScreenTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;
    // Replaced for every test function. Accessibility nodes and items taken from the window belong
    // to it and must not be kept beyond the function that looked them up.
    std::unique_ptr<test::HomeWindowFixture> m_app;

    // Valid only between init() and cleanup(); outside them there is no fixture to refer to.
    test::HomeWindowFixture& app() { return *m_app; }

private Q_SLOTS:
    // Accessibility is switched on for the whole process before the first window exists, since
    // every lookup here goes through the accessibility tree.
    void initTestCase() { QAccessible::setActive(true); }

    void init() {
        // The theme controller is a single instance that outlives each window, so the theme is set
        // again before every one. The transfer card test compares pixels with this theme's primary
        // colour.
        ui::AppThemeController::instance().setTheme(ui::AppThemePreset::CyberIndigo);
        m_app = std::make_unique<test::HomeWindowFixture>();
        QVERIFY2(app().open(), qPrintable(app().errorString()));
    }

    // Qt Test also calls this after a test function that returned early from a failed check, so a
    // failure does not leave its window to the next test.
    void cleanup() { m_app.reset(); }

    void pairingCodeOnceThereIsAnAddress() {
        QVERIFY2(app().showsText(QStringLiteral("Waiting for Wi-Fi...")), qPrintable(app().tree()));
        QVERIFY(app().find(QAccessible::Indicator, QStringLiteral("Waiting for Wi-Fi...")));

        // The port is set before the address, so it is already known when the address makes a code
        // possible. With 8080 the code is expected to name the address alone; with 9090, further
        // down, it must end in ":9090".
        app().state().localDevice().setPort(8080);
        app().state().localDevice().setLocalIp(QStringLiteral("192.168.1.20"));
        QTRY_VERIFY(app().showsText(QStringLiteral("Online • Direct P2P Active")));
        QAccessibleInterface* code =
            app().find(QAccessible::Graphic, QStringLiteral("QR code: BEAMLET://192.168.1.20"));
        QVERIFY2(code, qPrintable(app().tree()));
        QVERIFY(!app().find(QAccessible::Indicator, QStringLiteral("Waiting for Wi-Fi...")));

        // Dark modules on white, 190 logical pixels with the white margin.
        auto* item = qobject_cast<QQuickItem*>(code->object());
        QVERIFY(item);
        // The code item sits inside a larger parent that adds the margin, so the full size is
        // measured on the parent and the pixels below on the code itself.
        QCOMPARE(item->parentItem()->width(), 190.0);
        // The item tree can be ahead of what has been drawn, so a frame is awaited before the
        // picture is taken.
        QVERIFY(app().window().waitForFrame());
        const QImage shown = app().window().grab();
        // Scene coordinates are used directly as pixel positions in the grabbed image, which
        // presumes one image pixel per scene unit. Fractional edges are rounded outwards.
        const QRect area = item->mapRectToScene(item->boundingRect()).toAlignedRect();
        int dark = 0, white = 0;
        // Every second pixel in both directions is sampled, about a quarter of the area: 160 by
        // 160 pixels would give 80 × 80 = 6400 samples.
        for (int y = area.top(); y < area.bottom(); y += 2)
            for (int x = area.left(); x < area.right(); x += 2) {
                const QColor c = shown.pixelColor(x, y);
                // A sample counts only when it is close to one of the two colours, so blended
                // pixels at module edges add to neither sum.
                dark += colorsClose(c, QColor(0x0F, 0x17, 0x2A), 8);
                white += colorsClose(c, Qt::white, 8);
            }
        // Both colours must appear in quantity, which rules out a blank white square as well as a
        // solid dark one. The two sums are printed on failure.
        QVERIFY2(dark > 200 && white > 200,
                 qPrintable(QStringLiteral("%1 %2").arg(dark).arg(white)));

        // A moved port must still pair: the code says so.
        app().state().localDevice().setPort(9090);
        QTRY_VERIFY(app().find(QAccessible::Graphic,
                               QStringLiteral("QR code: BEAMLET://192.168.1.20:9090")));
    }

    void layoutFollowsTheDeviceList() {
        QWindow* window = app().quickWindow();
        // The line breaks are part of the accessible names, so a lookup has to include them.
        for (const char* name : {"SCAN QR CODE TO CONNECT", "WEB SHARE\n(BROWSER)",
                                 "HOTSPOT MODE\n(NO ROUTER)", "VIEW TRANSFER HISTORY"})
            QVERIFY2(app().button(QString::fromUtf8(name)), name);
        QVERIFY(!app().button(QStringLiteral("BROADCAST FILE")));
        QVERIFY(!app().find(QAccessible::CheckBox, QStringLiteral("Auto-Sync Clipboard")));

        // Two of the three devices are added as "android", yet only one "Mobile" label is expected
        // below and two "PC" labels. The type passed here therefore does not settle the label
        // alone.
        app().addDevice(QStringLiteral("My Phone"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("android"));
        app().addDevice(QStringLiteral("Work-PC"), QStringLiteral("10.0.0.8"),
                        QStringLiteral("android"));
        app().addDevice(QStringLiteral("Den"), QStringLiteral("10.0.0.9:9090"),
                        QStringLiteral("Linux"));
        // Only the heading is waited for. The checks after it are immediate, as the cards belong
        // to the same layout.
        QTRY_VERIFY(app().showsText(QStringLiteral("Connected Devices")));
        // The number of connected devices, shown as a text of its own.
        QVERIFY(app().showsText(QStringLiteral("3")));
        QVERIFY(app().showsText(QStringLiteral("Work-PC")));
        QCOMPARE(countShown(window, QAccessible::StaticText, QStringLiteral("PC")), 2);
        QCOMPARE(countShown(window, QAccessible::StaticText, QStringLiteral("Mobile")), 1);
        QCOMPARE(countShown(window, QAccessible::Button, QStringLiteral("Rename")), 3);
        for (const char* name :
             {"BROADCAST FILE", "BROADCAST FOLDER", "ADD", "DISCONNECT", "VIEW TRANSFER HISTORY"})
            QVERIFY2(app().button(QString::fromUtf8(name)), name);
        QVERIFY(!app().button(QStringLiteral("SCAN QR CODE TO CONNECT")));
        QVERIFY(!app().showsText(QStringLiteral("Waiting for Wi-Fi...")));

        // Disconnect forgets them all at once and brings the pairing code back.
        QVERIFY(app().press(QStringLiteral("DISCONNECT")));
        // Checked without waiting: the list must be empty by the time the press returns. The
        // window may take a moment longer, hence the QTRY_ check on the next line.
        QCOMPARE(app().state().devices().count(), 0);
        QTRY_VERIFY(app().button(QStringLiteral("SCAN QR CODE TO CONNECT")));
        QVERIFY(!app().showsText(QStringLiteral("Connected Devices")));
    }

    // CHAT, FILE and FOLDER go to their own card's device only.
    void cardButtonsActOnTheirDevice() {
        test::StubPeer first, second;
        app().addDevice(QStringLiteral("First"), QStringLiteral("127.0.0.1:%1").arg(first.port()),
                        QStringLiteral("android"));
        app().addDevice(QStringLiteral("Second"), QStringLiteral("127.0.0.1:%1").arg(second.port()),
                        QStringLiteral("android"));
        // Both cards have to be there before the buttons are collected, or index 1 below would be
        // out of range.
        QTRY_COMPARE(countShown(app().quickWindow(), QAccessible::Button, QStringLiteral("CHAT")),
                     2);
        // The second card's CHAT: the buttons come in list order.
        QList<QAccessibleInterface*> chats;
        for (QAccessibleInterface* node : allNodes(app().quickWindow()))
            if (node->role() == QAccessible::Button &&
                node->text(QAccessible::Name) == QStringLiteral("CHAT"))
                chats.append(node);
        QVERIFY(test::pressAccessible(chats.at(1)));
        QTRY_COMPARE(app().prompts().pending(), PromptBroker::Kind::Message);
        QTRY_VERIFY(app().find(QAccessible::Dialog, QStringLiteral("Send Message")));
        // Typed into the field, which has the focus as soon as the dialog is up.
        QTRY_COMPARE(app().quickWindow()->activeFocusItem()->property("placeholderText"),
                     QVariant(QStringLiteral("Type your message...")));
        // The keys go to the window, not to the field, so the text arrives only if the dialog
        // really put the focus there.
        test::typeText(app().quickWindow(), QStringLiteral("hello there"));
        QVERIFY(app().press(QStringLiteral("SEND")));
        // Waiting for the second peer's request first gives the check on the first peer its
        // meaning: by then the message has been delivered.
        QTRY_COMPARE(second.requests.size(), 1);
        QCOMPARE(second.requests.first().target, QByteArray("/message"));
        // The quotes are part of the match, so the typed text has to be a complete quoted string
        // in the body, not a piece of a longer one.
        QVERIFY(second.requests.first().body.contains("\"hello there\""));
        QVERIFY(first.requests.isEmpty());
        QTRY_VERIFY(app().showsText(QStringLiteral("Message sent!")));

        // FOLDER asks for a folder for that device; cancelling sends nothing.
        QList<QAccessibleInterface*> folders;
        // Collected afresh, because the send dialog has opened since the CHAT buttons were listed.
        // Index 0 is the first device's card.
        for (QAccessibleInterface* node : allNodes(app().quickWindow()))
            if (node->role() == QAccessible::Button &&
                node->text(QAccessible::Name) == QStringLiteral("FOLDER"))
                folders.append(node);
        QVERIFY(test::pressAccessible(folders.at(0)));
        QTRY_COMPARE(app().prompts().pending(), PromptBroker::Kind::Folder);
        // Cancelled at the broker, so the test does not depend on how the folder dialog itself is
        // operated.
        app().prompts().cancel();
        // Nothing signals that a transfer did not start, so a short wait gives a wrong one time to
        // show up.
        QTest::qWait(100);
        QVERIFY(!app().state().isTransferring());
        QVERIFY(first.requests.isEmpty());
    }

    void clipboardSwitch() {
        // The switch is shown only while a device is connected, so one is added first.
        app().addDevice(QStringLiteral("Phone"), QStringLiteral("127.0.0.1:1"),
                        QStringLiteral("android"));
        QAccessibleInterface* toggle = nullptr;
        // The lookup runs again on every try, so `toggle` ends up holding the node from the try
        // that succeeded.
        QTRY_VERIFY((toggle = app().find(QAccessible::CheckBox,
                                         QStringLiteral("Auto-Sync Clipboard"))) != nullptr);
        // Synchronisation is on by default; the first press below therefore switches it off.
        QVERIFY(toggle->state().checked);
        QVERIFY(app().showsText(QStringLiteral("ACTIVE")));
        QVERIFY(app().showsText(QStringLiteral("Copy on any device → Auto pastes on peers")));

        QVERIFY(test::pressAccessible(toggle));
        // The setting must change within the press itself, while the texts may follow a little
        // later.
        QVERIFY(!app().state().autoSyncClipboard());
        QTRY_VERIFY(app().showsText(QStringLiteral("Automatic sync is currently disabled")));
        QVERIFY(!app().showsText(QStringLiteral("ACTIVE")));
        QVERIFY(!toggle->state().checked);

        // On again: the clipboard is looked at once, at once.
        const int reads = app().fakes().clipboard->readCount;
        QVERIFY(test::pressAccessible(toggle));
        QVERIFY(app().state().autoSyncClipboard());
        QTRY_COMPARE(app().fakes().clipboard->readCount, reads + 1);
        QTRY_VERIFY(app().showsText(QStringLiteral("ACTIVE")));
    }

    void transferCardFollowsTheTransfer() {
        QVERIFY(!app().showsText(QStringLiteral("High-Speed Transfer...")));
        app().state().transfer().begin();
        // Chosen to show the rounding: 0.12345 is 12.345 percent and appears as "12.3%", while the
        // accessible value below must still be the unrounded 0.12345.
        app().state().transfer().setProgress(0.12345);
        QTRY_VERIFY(app().showsText(QStringLiteral("12.3%")));
        QVERIFY(app().showsText(QStringLiteral("High-Speed Transfer...")));

        // The bar is filled to the progress: primary at its start, the bare track past the fill.
        QAccessibleInterface* bar =
            app().find(QAccessible::ProgressBar, QStringLiteral("High-Speed Transfer..."));
        QVERIFY(bar);
        // A screen reader reads the bar's value against its range.
        QAccessibleValueInterface* value = bar->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
        QCOMPARE(value->maximumValue().toDouble(), 1.0);
        QCOMPARE(value->currentValue().toDouble(), 0.12345);
        // The link must hold both ways: the bar names a parent, and that parent lists the bar
        // among its children. A reader walking down the tree would otherwise miss it.
        QVERIFY(bar->parent() && bar->parent()->indexOfChild(bar) >= 0);
        auto* item = qobject_cast<QQuickItem*>(bar->object());
        // The height fixes the sampling row: y = 4 in the points below is the middle of the bar.
        QCOMPARE(item->height(), 8.0);
        QVERIFY(app().window().waitForFrame());
        const QImage shown = app().window().grab();
        // One point just inside the left end and one at 30 percent of the width. On a bar 400 wide
        // the fill would end near 49, with the samples at 2 and 120.
        const QPointF start = item->mapToScene(QPointF(2, 4));
        const QPointF past = item->mapToScene(QPointF(item->width() * 0.3, 4));
        const QColor primary = ui::AppThemeController::instance().currentTheme().primary;
        QVERIFY2(colorsClose(shown.pixelColor(start.toPoint()), primary, 12),
                 qPrintable(shown.pixelColor(start.toPoint()).name()));
        // The tolerance is wider than for the match above, so the track has to differ clearly from
        // primary and not just by a shade.
        QVERIFY(!colorsClose(shown.pixelColor(past.toPoint()), primary, 40));

        // A round value still keeps its decimal: 0.5 reads "50.0%".
        app().state().transfer().setProgress(0.5);
        QTRY_VERIFY(app().showsText(QStringLiteral("50.0%")));
        QCOMPARE(value->currentValue().toDouble(), 0.5);
        app().state().transfer().end();
        QTRY_VERIFY(!app().showsText(QStringLiteral("High-Speed Transfer...")));
    }

    // Opened from the keyboard, the page gives the focus back to its card when it goes.
    void historyOpensAndGoesBack() {
        // The item itself is kept, because the last check compares the focus with this very
        // object.
        auto* card = qobject_cast<QQuickItem*>(
            app().button(QStringLiteral("VIEW TRANSFER HISTORY"))->object());
        // The focus has to be on the card before the page opens; otherwise there would be nothing
        // to give back.
        QVERIFY(test::tabTo(app().quickWindow(), card));
        QTest::keyClick(app().quickWindow(), Qt::Key_Return);
        QTRY_VERIFY(app().find(QAccessible::Pane, QStringLiteral("Transfer History")));
        QTRY_VERIFY(app().showsText(QStringLiteral("No Transfers Yet")));
        // Added while the page is open, so the list has to update live. The entry holds a message
        // and a path separated by "|", and the row is expected under the bare file name.
        app().state().history()->prepend(
            QStringLiteral("📥 Received: holiday.jpg|/tmp/holiday.jpg"));
        QTRY_VERIFY(app().button(QStringLiteral("holiday.jpg")));
        QVERIFY(app().press(QStringLiteral("Back")));
        // The page must be gone before the home screen's own button and focus are checked.
        QTRY_VERIFY(!app().find(QAccessible::Pane, QStringLiteral("Transfer History")));
        QVERIFY(app().button(QStringLiteral("SCAN QR CODE TO CONNECT")));
        QTRY_COMPARE(app().quickWindow()->activeFocusItem(), card);
    }

    // Each device heard nearby is a row with its name and kind and its own connect button, which
    // connects as typing its address would; once connected it is no longer offered.
    void nearbyDevicesAreOfferedUntilConnected() {
        // Stands in for the device behind the "Den" row. Its reply is set before the button is
        // pressed, since that is what the connection request will be answered with.
        test::StubPeer den;
        den.replyBody = R"({"name":"Den","os":"Linux"})";
        QVERIFY(app().addNearby(QStringLiteral("Den"), QStringLiteral("desktop"),
                                QStringLiteral("127.0.0.1"), den.port()));
        // Given a different address, so it is a second device and not an update of the first.
        QVERIFY(app().addNearby(QStringLiteral("Rack"), QStringLiteral("headless"),
                                QStringLiteral("127.0.0.2")));
        QAccessibleInterface* connect = nullptr;
        QTRY_VERIFY((connect = app().button(QStringLiteral("Connect to Den"))) != nullptr);
        QVERIFY(app().button(QStringLiteral("Connect to Rack")));
        QVERIFY(app().showsText(QStringLiteral("Nearby")));
        // The kinds were passed in lower case, "desktop" and "headless", and must be shown
        // capitalised.
        for (const char* text : {"Den", "Desktop", "Rack", "Headless"})
            QVERIFY2(app().showsText(QString::fromUtf8(text)), qPrintable(app().tree()));
        QVERIFY(!app().showsText(kNearbyHint));

        QVERIFY(test::tabTo(app().quickWindow(), qobject_cast<QQuickItem*>(connect->object())));
        QTest::keyClick(app().quickWindow(), Qt::Key_Return);
        QTRY_COMPARE(den.requests.size(), 1);
        // Only the beginning is compared, which leaves room for anything that follows the path in
        // the request target.
        QVERIFY(den.requests.first().target.startsWith("/connect"));

        // The peer agreed, so it is connected now: its row goes, the other stays.
        QTRY_VERIFY(app().showsText(QStringLiteral("Connected Devices")));
        // The connected device is filed under its address and port, the same pair the nearby entry
        // was added with.
        QVERIFY(app().state().devices().indexOf(QStringLiteral("127.0.0.1:%1").arg(den.port())) >=
                0);
        QTRY_VERIFY(!app().button(QStringLiteral("Connect to Den")));
        QVERIFY(app().button(QStringLiteral("Connect to Rack")));
        // Disconnected: offered again.
        QVERIFY(app().press(QStringLiteral("DISCONNECT")));
        // Nothing is announced again here, so the entry must have stayed in the nearby list and
        // only been hidden while connected.
        QTRY_VERIFY(app().button(QStringLiteral("Connect to Den")));
    }

    // An empty list shows nothing at first, not even its heading; after a while it says what
    // usually hides devices. Finding one takes the hint away, and switching discovery off takes
    // the whole list away.
    void nearbyHintWhenNothingIsFound() {
        // Fetched by object name, because the section has nothing on show yet that an
        // accessibility lookup could find.
        QQuickItem* section = app().window().item(QStringLiteral("nearbyDevices"));
        QVERIFY(section);
        // Makes sure the home screen is up first; on a window still loading, the absence checks
        // below would pass for the wrong reason.
        QTRY_VERIFY(app().button(QStringLiteral("SCAN QR CODE TO CONNECT")));
        QVERIFY2(!app().showsText(QStringLiteral("Nearby")), qPrintable(app().tree()));
        QVERIFY(!app().showsText(kNearbyHint));
        // Set only after the absence checks, so that this short delay cannot bring the hint up
        // while they run.
        section->setProperty("hintDelay", 200);
        QTRY_VERIFY(app().showsText(kNearbyHint));
        QVERIFY(app().showsText(QStringLiteral("Nearby")));

        QVERIFY(app().addNearby(QStringLiteral("Den"), QStringLiteral("desktop"),
                                QStringLiteral("127.0.0.1")));
        QTRY_VERIFY(!app().showsText(kNearbyHint));
        QVERIFY(app().button(QStringLiteral("Connect to Den")));
        // Emptying the list again must bring the hint back, so it is not limited to the first
        // search after the start.
        app().state().nearbyDevices()->clear();
        QTRY_VERIFY(app().showsText(kNearbyHint));

        // Done while the hint is on show, so the last two checks see both heading and hint
        // actually disappear.
        QVERIFY(app().state().switchDiscovery(false));
        QTRY_VERIFY(!app().showsText(QStringLiteral("Nearby")));
        QVERIFY(!app().showsText(kNearbyHint));
    }

    // A list whose every device is connected already offers nothing: it goes, heading and all,
    // without the hint (devices were found), and comes back when one is disconnected.
    void nearbyListOfConnectedDevicesIsHidden() {
        // A peer that answers is needed, as the row is hidden only after the connection has really
        // been made.
        test::StubPeer den;
        den.replyBody = R"({"name":"Den","os":"Linux"})";
        QVERIFY(app().addNearby(QStringLiteral("Den"), QStringLiteral("desktop"),
                                QStringLiteral("127.0.0.1"), den.port()));
        // Heading and row are seen first, so their later absence is a change and not the initial
        // state.
        QTRY_VERIFY(app().button(QStringLiteral("Connect to Den")));
        QVERIFY(app().showsText(QStringLiteral("Nearby")));
        QVERIFY(app().press(QStringLiteral("Connect to Den")));
        QTRY_VERIFY(app().showsText(QStringLiteral("Connected Devices")));
        QTRY_VERIFY2(!app().showsText(QStringLiteral("Nearby")), qPrintable(app().tree()));
        QVERIFY(!app().showsText(kNearbyHint));

        QVERIFY(app().press(QStringLiteral("DISCONNECT")));
        // The row and its heading return without the device being added a second time.
        QTRY_VERIFY(app().button(QStringLiteral("Connect to Den")));
        QVERIFY(app().showsText(QStringLiteral("Nearby")));
    }

    // What a screen reader (and every test) relies on: each control has its visible label as
    // its name and can be pressed through the accessibility interface.
    void everyControlIsNamedAndPressable_data() {
        // Each row runs the test once, with its own init() and cleanup(), so the two layouts are
        // checked in separate windows.
        QTest::addColumn<bool>("withDevices");
        QTest::newRow("nobody connected") << false;
        QTest::newRow("devices connected") << true;
    }

    void everyControlIsNamedAndPressable() {
        QFETCH(bool, withDevices);
        if (withDevices) {
            app().addDevice(QStringLiteral("Phone"), QStringLiteral("10.0.0.7"),
                            QStringLiteral("android"));
            // Waits for the other layout; walking the tree too early would check the controls of
            // the empty one twice.
            QTRY_VERIFY(app().showsText(QStringLiteral("Connected Devices")));
        }
        int controls = 0;
        for (QAccessibleInterface* node : allNodes(app().quickWindow())) {
            const QAccessible::Role role = node->role();
            if (role != QAccessible::Button && role != QAccessible::CheckBox) continue;
            ++controls;
            const QString name = node->text(QAccessible::Name);
            // A name of nothing but spaces or line breaks counts as missing too.
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(app().tree()));
            // Null for a node that offers no actions, so it is tested before the list of action
            // names is read.
            QAccessibleActionInterface* actions = node->actionInterface();
            QVERIFY2(actions &&
                         actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(name));
        }
        // Without a lower bound the loop would pass on an empty tree. Both layouts have to offer
        // at least six controls.
        QVERIFY(controls >= 6);
    }

    void keyboardReachesAndPressesControls() {
        QAccessibleInterface* hotspot = app().button(QStringLiteral("HOTSPOT MODE\n(NO ROUTER)"));
        QVERIFY(hotspot);
        // Reached by tabbing rather than by setting the focus directly, so the button's place in
        // the tab order is tested as well.
        QVERIFY(test::tabTo(app().quickWindow(), qobject_cast<QQuickItem*>(hotspot->object())));
        QTest::keyClick(app().quickWindow(), Qt::Key_Return);
        QTRY_VERIFY(app().find(QAccessible::Dialog, QStringLiteral("Offline Hotspot Guide")));
        // Announced once, not as a dialog inside a dialog of the same name.
        QCOMPARE(countShown(app().quickWindow(), QAccessible::Dialog,
                            QStringLiteral("Offline Hotspot Guide")),
                 1);
        // Sent to the window, so the dialog has to receive Escape through the focus it holds.
        QTest::keyClick(app().quickWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!app().find(QAccessible::Dialog, QStringLiteral("Offline Hotspot Guide")));
        // The keyboard carries on from the button that opened it.
        QTRY_COMPARE(app().quickWindow()->activeFocusItem(), hotspot->object());
    }
};

// The class is declared in a .cpp file and uses Q_OBJECT, so the .moc file included next has to
// come after it.
BEAMLET_UI_TEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
