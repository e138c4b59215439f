// The dialogs, sheets and screens opened from the home screen, in the program's real window:
// what they show, what their answers do, and how they close.
#include "accessible_tree.h"
#include "core/preferences.h"
#include "home_window_fixture.h"
#include "support/client_fakes.h"
#include "support/temp_home.h"
#include "ui/app_theme_controller.h"
#include "ui/app_themes.h"
#include "ui/theme_cross_fade.h"
#include "ui_test_main.h"

#include <QQuickItem>
#include <QSettings>
#include <QTest>

using namespace beamlet;
using test::colorsClose;
using ui::AppThemeController;
using ui::AppThemePreset;

class HomeDialogsTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;
    // Null outside a running test, so app() and window() may be used only between init() and
    // cleanup().
    std::unique_ptr<test::HomeWindowFixture> m_app;

    test::HomeWindowFixture& app() { return *m_app; }
    QQuickWindow* window() { return app().quickWindow(); }

    bool dialogShown(const QString& title) {
        // The title is the dialog's accessible name. Closing takes time, so tests wait for this to
        // turn false instead of checking it once.
        return app().find(QAccessible::Dialog, title) != nullptr;
    }
    // The text field that has the keyboard focus.
    QQuickItem* focusedField() { return window()->activeFocusItem(); }
    // A property of whatever has the keyboard focus; nothing while nothing has it.
    QVariant focused(const char* property) {
        QQuickItem* item = focusedField();
        // The invalid value compares unequal to any expected text, so a QTRY_COMPARE keeps trying
        // while the focus is still moving into a dialog.
        return item ? item->property(property) : QVariant();
    }
    // Callers first wait until the field holds its initial text; called sooner, this would edit
    // whatever else has the focus.
    void replaceText(const QString& text) {
        QQuickItem* field = focusedField();
        QVERIFY(field);
        // Called by name, since the field is only known as a QQuickItem here. The call fails if
        // the focused item has no such method, so it also catches focus on something that is not a
        // text field.
        QVERIFY(QMetaObject::invokeMethod(field, "selectAll"));
        QTest::keyClick(window(), Qt::Key_Backspace);
        // With an empty text the field simply stays empty, which the "empty is refused" row of
        // renameDevice() needs.
        if (!text.isEmpty()) test::typeText(window(), text);
    }

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void init() {
        // themePicker() changes the theme in this shared controller, so it is put back before the
        // next window is built.
        AppThemeController::instance().setTheme(AppThemePreset::CyberIndigo);
        m_app = std::make_unique<test::HomeWindowFixture>();
        QVERIFY2(app().open(), qPrintable(app().errorString()));
    }

    void cleanup() {
        // The window goes before the settings are cleared, so nothing it still saves on the way
        // out is left for the next test.
        m_app.reset();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Beamlet"),
                  QStringLiteral("Beamlet"))
            .clear();
    }

    void ownName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Surrounding spaces are cut off. A name of spaces only is empty after that, and the
        // default name takes its place.
        QTest::newRow("trimmed") << "  Studio  "
                                 << "Studio";
        QTest::newRow("only spaces") << "   "
                                     << "linux Device";
    }

    void ownName() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY(app().press(QStringLiteral("Change Device Name")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Change My Device Name")));
        // Shows that the field has the focus and starts with the current name.
        QTRY_COMPARE(focused("text"), QVariant(QStringLiteral("linux Device")));
        replaceText(typed);
        QVERIFY(app().press(QStringLiteral("SAVE")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("Change My Device Name")));
        QCOMPARE(app().state().myDeviceName(), shown);
        QTRY_VERIFY(app().showsText(shown));  // the badge above the pairing code
        // No stored name counts as the default here, so the "only spaces" row accepts either an
        // empty store or the default name written out.
        QCOMPARE(preferences::storedDeviceName().value_or(QStringLiteral("linux Device")), shown);
    }

    void ownNameDialogLooksDarkAndEscapeCancels() {
        QVERIFY(app().press(QStringLiteral("Change Device Name")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Change My Device Name")));
        // Its own dark background, over the top of its panel.
        auto* panel = qobject_cast<QQuickItem*>(
            app().find(QAccessible::Dialog, QStringLiteral("Change My Device Name"))->object());
        // Halfway across and 8 down from the panel's top edge, in window coordinates as pixel() is
        // given them.
        const QPoint top = panel->mapToScene(QPointF(panel->width() / 2, 8)).toPoint();
        // Polled, because the dialog may not have reached its final look when it first appears in
        // the tree.
        QTRY_VERIFY2(colorsClose(app().window().pixel(top), QColor(0x1E, 0x1E, 0x2C), 3),
                     qPrintable(app().window().pixel(top).name()));
        QTRY_COMPARE(focused("text"), QVariant(QStringLiteral("linux Device")));
        // Something has to be changed before Escape, or keeping the old name would prove nothing.
        test::typeText(window(), QStringLiteral("Changed"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogShown(QStringLiteral("Change My Device Name")));
        QCOMPARE(app().state().myDeviceName(), QStringLiteral("linux Device"));
    }

    void renameDevice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("new name") << "Kitchen tablet"
                                  << "Kitchen tablet";
        // Unlike the device's own name, a name given to another device is not trimmed: two spaces
        // stay two spaces. Only an empty text is refused, and the old name stays.
        QTest::newRow("spaces are a name") << "  "
                                           << "  ";
        QTest::newRow("empty is refused") << ""
                                          << "Phone";
    }

    void renameDevice() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        app().addDevice(QStringLiteral("Phone"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("android"));
        // The button comes with the device's card, so the press itself is repeated until it finds
        // one.
        QTRY_VERIFY(app().press(QStringLiteral("Rename")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Rename Device")));
        QTRY_COMPARE(focused("text"), QVariant(QStringLiteral("Phone")));
        replaceText(typed);
        QVERIFY(app().press(QStringLiteral("SAVE")));
        // The dialog closes for the refused name as well; only the stored name tells the rows
        // apart.
        QTRY_VERIFY(!dialogShown(QStringLiteral("Rename Device")));
        QCOMPARE(app().state().devices().devices().first().name, name);
    }

    void pairingCodeDialog() {
        app().state().localDevice().setPort(8080);
        // Set after the window has opened, and without telling the local device, so the address in
        // the code can only come from a lookup made later.
        app().fakes().network->interfaces = {
            {QStringLiteral("Wi-Fi"), {QStringLiteral("192.168.1.20")}}};
        app().addDevice(QStringLiteral("Phone"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("android"));
        QTRY_VERIFY(app().press(QStringLiteral("ADD")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Add Device")));
        // The sheet meets the window's bottom edge with square corners.
        const QColor sheetFill(0x14, 0x19, 0x28);
        // The sheet is 640 wide and centred in a window of 1280 by 720. That gives x = 640 - 320 +
        // 1 = 321, just inside its left edge, and y = 719, the bottom row. With a rounded corner,
        // what lies behind would show here.
        const QPoint corner(1280 / 2 - 640 / 2 + 1, 720 - 1);
        QTRY_VERIFY2(colorsClose(app().window().pixel(corner), sheetFill, 3),
                     qPrintable(app().window().pixel(corner).name()));
        QVERIFY(app().press(QStringLiteral("Show QR Code")));
        // The state changes with the press itself; the dialog follows and is waited for.
        QVERIFY(app().state().isQrDialogOpen());
        QTRY_VERIFY(dialogShown(QStringLiteral("My QR Code")));
        // The code replaces the sheet it was opened from, so the two are not stacked.
        QVERIFY(!dialogShown(QStringLiteral("Add Device")));
        // The address was looked up as the dialog opened.
        QVERIFY(
            app().find(QAccessible::Graphic, QStringLiteral("QR code: BEAMLET://192.168.1.20")));
        // The code's accessible name carries the encoded text, so it can be checked without
        // decoding the picture. It holds the address alone, while the line of text below adds the
        // port.
        QVERIFY(app().showsText(QStringLiteral("Online • Ready to Pair")));
        QVERIFY(app().showsText(QStringLiteral("IP: 192.168.1.20:8080")));

        // A device pairing closes it.
        app().state().closeTopDialog();
        QTRY_VERIFY(!dialogShown(QStringLiteral("My QR Code")));
        // The flag has to follow the dialog, whichever side closes it: here the state does, in the
        // next test the CLOSE button.
        QVERIFY(!app().state().isQrDialogOpen());
    }

    void pairingCodeDialogWithoutAddress() {
        app().addDevice(QStringLiteral("Phone"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("android"));
        QTRY_VERIFY(app().press(QStringLiteral("ADD")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Add Device")));
        QVERIFY(app().press(QStringLiteral("Show QR Code")));
        QTRY_VERIFY(dialogShown(QStringLiteral("My QR Code")));
        // Neither a port nor a network interface has been set in this test, so the dialog opens
        // with a waiting text instead of a code.
        QVERIFY(app().showsText(QStringLiteral("Waiting for Wi-Fi...")));
        QVERIFY(!app().find(QAccessible::Graphic, QStringLiteral("QR code: ")));
        // Searches the whole tree, so a label with its address part left blank would be noticed
        // too.
        QVERIFY(!app().tree().contains(QStringLiteral("IP: ")));
        // An address that turns up meanwhile is shown at once.
        app().state().localDevice().setPort(8080);
        // The port is set first, so the label is complete as soon as the address arrives.
        app().state().localDevice().setLocalIp(QStringLiteral("192.168.1.20"));
        QTRY_VERIFY(
            app().find(QAccessible::Graphic, QStringLiteral("QR code: BEAMLET://192.168.1.20")));
        QVERIFY(app().showsText(QStringLiteral("IP: 192.168.1.20:8080")));
        QVERIFY(app().press(QStringLiteral("CLOSE")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("My QR Code")));
        QVERIFY(!app().state().isQrDialogOpen());
    }

    // The same button is pressed twice in one window, first without and then with a network, so
    // the address has to be looked up on each press and not just once at the start.
    void webShare() {
        // No address anywhere: only a notification.
        QVERIFY(app().press(QStringLiteral("WEB SHARE\n(BROWSER)")));
        QTRY_VERIFY(app().showsText(QStringLiteral("Waiting for network connection...")));
        QVERIFY(!dialogShown(QStringLiteral("Web Share Mode")));

        app().state().localDevice().setPort(8080);
        // Again only the network changes, not the local device's address.
        app().fakes().network->interfaces = {
            {QStringLiteral("Wi-Fi"), {QStringLiteral("192.168.1.20")}}};
        QVERIFY(app().press(QStringLiteral("WEB SHARE\n(BROWSER)")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Web Share Mode")));
        // A browser needs the whole address, so text and code both contain the scheme and the
        // port, unlike the pairing code.
        QVERIFY(app().showsText(QStringLiteral("http://192.168.1.20:8080")));
        QVERIFY(
            app().find(QAccessible::Graphic, QStringLiteral("QR code: http://192.168.1.20:8080")));
        QVERIFY(app().showsText(
            QStringLiteral("Share with iPhone, iPad, Mac or any PC without installing the app!")));

        QVERIFY(app().press(QStringLiteral("Copy URL")));
        // The list records what was written, so the comparison also shows that the address was
        // copied exactly once.
        QTRY_COMPARE(app().fakes().clipboard->written, QStringList{"http://192.168.1.20:8080"});
        QTRY_VERIFY(app().showsText(QStringLiteral("URL copied to clipboard!")));
        QVERIFY(app().press(QStringLiteral("CLOSE")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("Web Share Mode")));
    }

    void hotspotGuide() {
        QVERIFY(app().press(QStringLiteral("HOTSPOT MODE\n(NO ROUTER)")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Offline Hotspot Guide")));
        // Neighbouring literals join into one paragraph, so these are seven texts; the commas
        // matter. The text is its own failure message and names the paragraph that was not found.
        for (const char* text :
             {"No Wi-Fi router available? You can still transfer files at super-fast speed with 0 "
              "internet data!",
              "Turn On Mobile Hotspot",
              "Turn on Portable Hotspot on your phone (Mobile Data can stay OFF).",
              "Connect Other Device", "Connect your PC or other phone to this Hotspot via Wi-Fi.",
              "Scan & Transfer!",
              "Open Beamlet on both devices and scan the QR code to transfer up to 50 MB/s "
              "offline!"})
            QVERIFY2(app().showsText(QString::fromUtf8(text)), text);
        QVERIFY(app().press(QStringLiteral("GOT IT")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("Offline Hotspot Guide")));
    }

    // Connect by address: only a text with something in it closes the screen and connects.
    void connectByAddress() {
        QVERIFY(app().press(QStringLiteral("SCAN QR CODE TO CONNECT")));
        QTRY_VERIFY(app().find(QAccessible::Pane, QStringLiteral("Scan / Connect")));
        // The open screen is a question that waits for an answer. It ends when an address is given
        // or, as in backArrowConnectsNowhere(), when the user goes back.
        QCOMPARE(app().prompts().pending(), PromptBroker::Kind::ConnectionText);
        QVERIFY(app().showsText(QStringLiteral("Desktop Direct Connection")));

        QVERIFY(app().press(QStringLiteral("ENTER IP MANUALLY")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Enter Device IP")));
        // The field has the focus at once.
        QTRY_COMPARE(focused("placeholderText"),
                     QVariant(QStringLiteral("e.g. 192.168.1.5 or 10.66.124.32")));
        // Spaces alone close the dialog but do not answer the question, so the screen behind it
        // stays.
        test::typeText(window(), QStringLiteral("   "));
        QVERIFY(app().press(QStringLiteral("CONNECT")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("Enter Device IP")));
        QVERIFY(app().find(QAccessible::Pane, QStringLiteral("Scan / Connect")));  // stays

        // Answers on a local port; the name in its reply is what the new device is expected to be
        // called. It has to live until the connection has been made, so it belongs to the whole
        // test.
        test::StubPeer peer;
        peer.replyBody = R"({"name":"Desk","os":"linux"})";
        QVERIFY(app().press(QStringLiteral("Enter IP Manually")));
        QTRY_VERIFY(dialogShown(QStringLiteral("Enter Device IP")));
        // Only a field with a placeholder gives a valid value, so this waits until the new
        // dialog's field is ready for the keys.
        QTRY_VERIFY(focused("placeholderText").isValid());
        // The spaces on both sides must be dropped: the device's address is compared without them
        // below.
        test::typeText(window(), QStringLiteral(" 127.0.0.1:%1 ").arg(peer.port()));
        QTest::keyClick(window(), Qt::Key_Return);  // does not submit
        // That nothing happens cannot be waited for, so a mistaken submit gets 100 ms to close the
        // dialog before the check.
        QTest::qWait(100);
        QVERIFY(dialogShown(QStringLiteral("Enter Device IP")));
        QVERIFY(app().press(QStringLiteral("CONNECT")));
        QTRY_VERIFY(!app().find(QAccessible::Pane, QStringLiteral("Scan / Connect")));
        // The screen closes on the answer, but the device appears only after the peer has replied.
        QTRY_COMPARE(app().state().devices().count(), 1);
        // The address keeps its port in the device list, while the notification shows it without
        // one.
        QCOMPARE(app().state().devices().devices().first().ip,
                 QStringLiteral("127.0.0.1:%1").arg(peer.port()));
        QTRY_VERIFY(app().showsText(QStringLiteral("✅ Connected to Desk (127.0.0.1)!")));
    }

    void backArrowConnectsNowhere() {
        QVERIFY(app().press(QStringLiteral("SCAN QR CODE TO CONNECT")));
        QTRY_VERIFY(app().find(QAccessible::Pane, QStringLiteral("Scan / Connect")));
        QVERIFY(app().press(QStringLiteral("Back")));
        QTRY_VERIFY(!app().find(QAccessible::Pane, QStringLiteral("Scan / Connect")));
        // Going back settles the question too; left pending, it would still wait for an answer
        // that no screen can give.
        QCOMPARE(app().prompts().pending(), PromptBroker::Kind::None);
        // Leaves time for a notification that a connection attempt would bring up, so its absence
        // means something.
        QTest::qWait(100);
        QVERIFY(!app().notifications().isVisible());
    }

    void themePicker() {
        // A different theme from the one set in init(), so the marked card has to follow the
        // current theme and not a fixed one.
        AppThemeController::instance().setTheme(AppThemePreset::RoyalAzure);
        QVERIFY(app().press(QStringLiteral("Customize Theme")));
        QTRY_VERIFY(dialogShown(QStringLiteral("App Theme & Aesthetic")));
        QVERIFY(app().showsText(QStringLiteral("PRO DESIGN")));
        QVERIFY(
            app().showsText(QStringLiteral("Select a sleek, modern visual palette for Beamlet")));
        for (const ui::AppThemeData& theme : ui::AppThemes::allThemes()) {
            QAccessibleInterface* card = app().button(theme.name);
            QVERIFY2(card, qPrintable(theme.name));
            // Checks the other cards too: with exactly one of them being Royal Azure, no second
            // card may be marked.
            QCOMPARE(card->state().checked, theme.preset == AppThemePreset::RoyalAzure);
            QCOMPARE(card->text(QAccessible::Description), theme.description);
        }

        // Escape leaves everything as it was.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogShown(QStringLiteral("App Theme & Aesthetic")));
        QCOMPARE(AppThemeController::instance().currentTheme().preset, AppThemePreset::RoyalAzure);

        // A choice repaints the window behind at once, is saved, and closes the sheet; the old
        // picture fades out over it.
        auto* fade = window()->findChild<ui::ThemeCrossFade*>();
        // Looked up by type among the window's children; the checks below depend on its signal.
        QVERIFY(fade);
        QList<bool> fading;
        // Connected before the choice is made. The changes are recorded because the fade is
        // passing, and polling its state could miss it.
        connect(fade, &ui::ThemeCrossFade::fadingChanged, this,
                [&] { fading << fade->isFading(); });
        QVERIFY(app().press(QStringLiteral("Customize Theme")));
        QTRY_VERIFY(dialogShown(QStringLiteral("App Theme & Aesthetic")));
        QVERIFY(app().press(QStringLiteral("Nebula Violet")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("App Theme & Aesthetic")));
        const ui::AppThemeData& nebula = ui::AppThemes::themeFor(AppThemePreset::NebulaViolet);
        QCOMPARE(AppThemeController::instance().currentTheme().preset, nebula.preset);
        // The choice is stored as a number. Pinning 3 for Nebula Violet makes a renumbering of the
        // presets show up here, since it would give saved choices another meaning.
        QCOMPARE(preferences::storedThemePreset(), std::optional<int>(3));
        // Exactly one start and one end. The pixel below is read after that, since the old picture
        // would still tint it during the fade.
        QTRY_COMPARE(fading, QList<bool>({true, false}));
        QTRY_VERIFY2(colorsClose(app().window().pixel({640, 700}), nebula.background, 4),
                     qPrintable(app().window().pixel({640, 700}).name()));
        // The fade is only a picture laid over the window, so a screen reader must not come across
        // it.
        QVERIFY(!test::inAccessibleTree(window(), fade));

        // The sheet, closed at once under the fade, opens again as before.
        QVERIFY(app().press(QStringLiteral("Customize Theme")));
        QTRY_VERIFY(dialogShown(QStringLiteral("App Theme & Aesthetic")));
    }

    // Each card is drawn in its own theme's colours, whichever theme is current.
    void themeCardsShowTheirOwnColours() {
        QVERIFY(app().press(QStringLiteral("Customize Theme")));
        QTRY_VERIFY(dialogShown(QStringLiteral("App Theme & Aesthetic")));
        QTest::qWait(400);  // the sheet's rise
        // The wait for a frame comes after the sheet has settled, so the grabbed picture shows the
        // cards where the mapping below finds them.
        QVERIFY(app().window().waitForFrame());
        // One picture serves all the cards, so they are compared in the same state of the window.
        const QImage shown = app().window().grab();
        for (const ui::AppThemeData& theme : ui::AppThemes::allThemes()) {
            auto* card = qobject_cast<QQuickItem*>(app().button(theme.name)->object());
            QVERIFY(card);
            // The middle swatch (primary) sits 14 + 20 + 12 in from the card's left edge.
            const QPointF swatch = card->mapToScene(QPointF(14 + 20 + 12, card->height() / 2));
            // The scene position is used directly as a pixel position in the picture, which holds
            // while one scene unit is one pixel.
            QVERIFY2(colorsClose(shown.pixelColor(swatch.toPoint()), theme.primary, 6),
                     qPrintable(theme.name + QLatin1Char(' ') +
                                shown.pixelColor(swatch.toPoint()).name()));
        }
    }
};

BEAMLET_UI_TEST_MAIN(HomeDialogsTest)
#include "tst_home_dialogs.moc"
