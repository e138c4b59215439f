// What the program tells the user and asks of them in its window: the floating notifications,
// the pickers and the consent to a device that wants to join.
#include "accessible_tree.h"
#include "home_window_fixture.h"
#include "pairing_requests_stand_in.h"
#include "qml_window.h"
#include "support/temp_home.h"
#include "ui_test_main.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

using namespace beamlet;
using namespace std::chrono_literals;
using test::colorsClose;

namespace {

// The consent dialog alone in a window, asking about `requests`.
bool loadConsent(test::QmlWindow& window, test::PairingRequestsStandIn& requests) {
    if (!window.loadText("import QtQuick\nimport Beamlet.Ui\n"
                         "Window { width: 800; height: 600\n"
                         "  property alias requests: consent.requests\n"
                         "  PairingConsentDialog { id: consent } }"))
        return false;
    window.window()->setProperty("requests", QVariant::fromValue<QObject*>(&requests));
    return true;
}

}  // namespace

class WindowMessagesTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;
    std::unique_ptr<test::HomeWindowFixture> m_app;

    test::HomeWindowFixture& app() { return *m_app; }

    QColor barColour() {
        QAccessibleInterface* bar =
            app().find(QAccessible::AlertMessage, app().notifications().text());
        if (!bar) return {};
        auto* item = qobject_cast<QQuickItem*>(bar->object());
        const QPointF inside = item->mapToScene(QPointF(6, item->height() / 2));
        return app().window().pixel(inside.toPoint());
    }

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void init() {
        m_app = std::make_unique<test::HomeWindowFixture>();
        QVERIFY2(app().open(), qPrintable(app().errorString()));
    }

    void cleanup() { m_app.reset(); }

    void notificationShowsReplacesAndActs() {
        Notification connecting;
        connecting.text = QStringLiteral("Connecting to 10.0.0.7...");
        connecting.icon = NotificationIcon::Busy;
        connecting.duration = 15s;
        app().notifications().show(connecting);
        QTRY_VERIFY(app().showsText(connecting.text));
        QVERIFY(!app().button(QStringLiteral("RETRY")));

        int retries = 0;
        Notification failed;
        failed.text = QStringLiteral(
            "⚠️ Cannot reach 10.0.0.7:8080. Ensure Beamlet is open on "
            "the target device.");
        failed.background = 0xFFE65100;
        failed.persistent = true;
        failed.actionLabel = QStringLiteral("RETRY");
        failed.action = [&] { ++retries; };
        app().notifications().show(failed);
        QTRY_VERIFY(app().showsText(failed.text));
        QVERIFY(!app().showsText(connecting.text));
        QTRY_VERIFY2(colorsClose(barColour(), QColor(0xE6, 0x51, 0x00), 6),
                     qPrintable(barColour().name()));

        QVERIFY(app().press(QStringLiteral("RETRY")));
        QCOMPARE(retries, 1);
        QTRY_VERIFY(!app().showsText(failed.text));
    }

    // The feed decides when it goes (its display time); the bar follows.
    void notificationGoesWhenTheFeedHidesIt() {
        Notification sent;
        sent.text = QStringLiteral("✅ 3 file(s) sent successfully!");
        sent.background = 0xFF2E7D32;
        sent.icon = NotificationIcon::Check;
        app().notifications().show(sent);
        QTRY_VERIFY(app().showsText(sent.text));
        QTRY_VERIFY2(colorsClose(barColour(), QColor(0x2E, 0x7D, 0x32), 6),
                     qPrintable(barColour().name()));
        app().notifications().hideCurrent();
        QTRY_VERIFY(!app().showsText(sent.text));
    }

    // The pickers are the toolkit's own dialogs; cancelling one answers "nothing".
    void pickerCancelledSendsNothing() {
        app().addDevice(QStringLiteral("Phone"), QStringLiteral("127.0.0.1:1"),
                        QStringLiteral("android"));
        QTRY_VERIFY(app().press(QStringLiteral("BROADCAST FILE")));
        QTRY_COMPARE(app().prompts().pending(), PromptBroker::Kind::Files);
        // Qt's own dialog here (the system's on Windows): its title is on show.
        QTRY_VERIFY(app().showsText(QStringLiteral("Choose files to send")));
        QTest::keyClick(app().quickWindow(), Qt::Key_Escape);
        QTRY_COMPARE(app().prompts().pending(), PromptBroker::Kind::None);
        QTest::qWait(100);
        QVERIFY(!app().state().isTransferring());
        QVERIFY(!app().notifications().isVisible());
    }

    // Nobody joins without a yes: the first waiting request is asked about, then the next in an
    // opening of its own.
    void consentAsksForEachWaitingDevice() {
        test::PairingRequestsStandIn requests;
        test::QmlWindow window;
        QVERIFY2(loadConsent(window, requests), qPrintable(window.errorString()));
        QTest::qWait(50);
        QVERIFY(!test::findAccessible(window.window(), QAccessible::Dialog,
                                      QStringLiteral("Connection Request")));

        requests.add(QStringLiteral("Phone"), QStringLiteral("10.0.0.7"));
        requests.add(QStringLiteral("Laptop"), QStringLiteral("10.0.0.8"));
        QTRY_VERIFY(test::findAccessible(window.window(), QAccessible::Dialog,
                                         QStringLiteral("Connection Request")));
        const QString first = QStringLiteral(
            "Phone (10.0.0.7) wants to connect. It will receive what you share and can control "
            "this computer.");
        QVERIFY(test::findAccessible(window.window(), QAccessible::StaticText, first));
        QAccessibleInterface* allow =
            test::findAccessible(window.window(), QAccessible::Button, QStringLiteral("Allow"));
        QVERIFY(allow);
        QTRY_VERIFY(allow->object()->property("enabled").toBool());  // after a moment
        QVERIFY(test::pressAccessible(allow));
        QCOMPARE(requests.answers, QStringList{"allow 10.0.0.7"});

        // The next one follows in the same dialog; Escape is a no.
        QTRY_VERIFY(test::findAccessible(
            window.window(), QAccessible::StaticText,
            QStringLiteral("Laptop (10.0.0.8) wants to connect. It will receive what you share "
                           "and can control this computer.")));
        QTest::keyClick(window.window(), Qt::Key_Escape);
        QTRY_COMPARE(requests.answers, QStringList({"allow 10.0.0.7", "deny 10.0.0.8"}));
        QTRY_VERIFY(!test::findAccessible(window.window(), QAccessible::Dialog,
                                          QStringLiteral("Connection Request")));
    }

    // A second Return, or a held one, must not grant the next device too: the next request
    // comes in a new opening whose answers are off for a moment and whose focus is on Deny.
    void twoReturnsGrantExactlyOne() {
        test::PairingRequestsStandIn requests;
        test::QmlWindow window;
        QVERIFY2(loadConsent(window, requests), qPrintable(window.errorString()));
        requests.add(QStringLiteral("Phone"), QStringLiteral("10.0.0.7"));
        requests.add(QStringLiteral("Laptop"), QStringLiteral("10.0.0.8"));
        QAccessibleInterface* allow = nullptr;
        QTRY_VERIFY((allow = test::findAccessible(window.window(), QAccessible::Button,
                                                  QStringLiteral("Allow"))) != nullptr);
        QTRY_VERIFY(allow->object()->property("enabled").toBool());  // after a moment
        auto* deny = qobject_cast<QQuickItem*>(
            test::findAccessible(window.window(), QAccessible::Button, QStringLiteral("Deny"))
                ->object());
        // The answers' focus starts on Deny.
        QTRY_COMPARE(window.window()->activeFocusItem(), deny);

        QVERIFY(test::tabTo(window.window(), qobject_cast<QQuickItem*>(allow->object())));
        QTest::keyClick(window.window(), Qt::Key_Return);
        QTest::keyClick(window.window(), Qt::Key_Return);
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(window.window(), &held);
        }
        QTRY_VERIFY(test::findAccessible(
            window.window(), QAccessible::StaticText,
            QStringLiteral("Laptop (10.0.0.8) wants to connect. It will receive what you share "
                           "and can control this computer.")));
        QTRY_COMPARE(window.window()->activeFocusItem(), deny);
        QCOMPARE(requests.answers, QStringList{"allow 10.0.0.7"});
        QCOMPARE(requests.count(), 1);
    }
};

BEAMLET_UI_TEST_MAIN(WindowMessagesTest)
#include "tst_window_messages.moc"
