// The window's side of notifications and prompts: what a floating bar and the dialogs bind to,
// and how a waiting operation resumes when the dialog closes.
#include "core/device_registry.h"
#include "core/pairing_requests.h"
#include "session/home_screen_state.h"
#include "session/notification_feed.h"
#include "session/prompt_broker.h"
#include "support/fake_services.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace beamlet;
using namespace std::chrono_literals;

namespace {

// The default of 4 s outlasts the steps of a test. Tests about expiry pass a few milliseconds, and
// any other field is set on the returned value.
Notification note(const QString& text, std::chrono::milliseconds duration = 4s) {
    Notification n;
    n.text = text;
    n.duration = duration;
    return n;
}

}  // namespace

// The tests play the window's part: they start a coroutine or post a request, look at what is
// pending, then answer through the invokables by name where QML would.
class WindowSeamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notificationReplacesAndExpires() {
        NotificationFeed feed;
        QSignalSpy changed(&feed, &NotificationFeed::changed);
        Notification first = note(QStringLiteral("Connecting to 10.0.0.7..."));
        first.icon = NotificationIcon::Busy;
        feed.show(first);
        QVERIFY(feed.isVisible());
        QCOMPARE(feed.icon(), NotificationFeed::Icon::Busy);
        QCOMPARE(feed.property("text").toString(), QStringLiteral("Connecting to 10.0.0.7..."));

        // A new one replaces the old and starts its own display time.
        Notification second = note(QStringLiteral("✅ Connected"), 30ms);
        // The colour is given as 0xAARRGGBB, so FF is full opacity and the feed must hand out red
        // 2E, green 7D and blue 32.
        second.background = 0xFF2E7D32;
        feed.show(second);
        QCOMPARE(feed.text(), QStringLiteral("✅ Connected"));
        QCOMPARE(feed.background(), QColor(0x2E, 0x7D, 0x32));
        // The serial counts the notifications shown, so a window can tell a new one from the old
        // even if their texts are equal.
        QCOMPARE(feed.serial(), 2);
        QTRY_VERIFY(!feed.isVisible());
        // One change for each of the two shows and one for the expiry.
        QCOMPARE(changed.count(), 3);
    }

    void persistentStaysUntilItsActionRuns() {
        NotificationFeed feed;
        int retries = 0;
        Notification failure = note(QStringLiteral("⚠️ Cannot reach 10.0.0.7:8080."), 20ms);
        failure.persistent = true;
        failure.actionLabel = QStringLiteral("RETRY");
        // The action shows a notification of its own, as a retry does.
        failure.action = [&] {
            ++retries;
            feed.show(note(QStringLiteral("Connecting to 10.0.0.7...")));
        };
        feed.show(failure);
        // Three times the 20 ms display time. A notification that is not persistent would be gone
        // by now.
        QTest::qWait(60);
        QVERIFY(feed.isVisible());
        QCOMPARE(feed.actionLabel(), QStringLiteral("RETRY"));

        // The action puts up a new notification while triggerAction() is still running. The old
        // one must therefore be dismissed before the action, as clearing the feed afterwards would
        // wipe out "Connecting...".
        QVERIFY(QMetaObject::invokeMethod(&feed, "triggerAction"));
        QCOMPARE(retries, 1);
        QCOMPARE(feed.text(), QStringLiteral("Connecting to 10.0.0.7..."));
        feed.triggerAction();  // the new one has no action: it only goes away
        QCOMPARE(retries, 1);
        QVERIFY(!feed.isVisible());
    }

    void promptResumesTheWaitingOperation() {
        PromptBroker broker;
        QSignalSpy pending(&broker, &PromptBroker::pendingChanged);
        // The coroutine runs until it waits for the answer, so the pending kind is already set
        // when the call returns.
        QCoro::Task<std::optional<QList<PickedFile>>> files = broker.pickFiles();
        QCOMPARE(broker.pending(), PromptBroker::Kind::Files);

        broker.answerText(QStringLiteral("not for this dialog"));  // ignored
        QCOMPARE(broker.pending(), PromptBroker::Kind::Files);
        // The space travels percent-encoded in a URL, so the checks below show that name and path
        // are decoded. The file itself need not exist.
        QVERIFY(QMetaObject::invokeMethod(
            &broker, "answerFiles",
            Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))})));
        const std::optional<QList<PickedFile>> picked = QCoro::waitFor(files);
        QVERIFY(picked && picked->size() == 1);
        QCOMPARE(picked->first().name, QStringLiteral("a b.txt"));
        QCOMPARE(picked->first().path, QStringLiteral("/tmp/a b.txt"));
        QCOMPARE(broker.pending(), PromptBroker::Kind::None);
        // The kind changes twice, from None to Files and back. The ignored answerText() adds no
        // signal.
        QCOMPARE(pending.count(), 2);

        // An empty message is an answer, not a cancel.
        QCoro::Task<std::optional<QString>> message = broker.askMessage();
        broker.answerText(QString());
        // The result is an optional that holds an empty string. A cancelled dialog would give
        // nullopt, and the caller has to keep the two apart.
        QCOMPARE(QCoro::waitFor(message), std::optional<QString>(QString()));
    }

    // The connect-by-address screen closes only with something to connect to.
    void connectionTextIsTrimmedAndNeverBlank_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");  // empty: the screen stays

        QTest::newRow("spaces around") << "  192.168.1.5 "
                                       << "192.168.1.5";
        QTest::newRow("link") << "BEAMLET://192.168.1.5"
                              << "BEAMLET://192.168.1.5";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only white space") << " \t "
                                          << "";
    }

    void connectionTextIsTrimmedAndNeverBlank() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        PromptBroker broker;
        QCoro::Task<std::optional<QString>> asked = broker.askConnectionText();
        broker.answerText(typed);  // the message dialog's answer is not this screen's
        QCOMPARE(broker.pending(), PromptBroker::Kind::ConnectionText);

        bool closes = false;
        QVERIFY(QMetaObject::invokeMethod(&broker, "answerConnectionText",
                                          Q_RETURN_ARG(bool, closes), Q_ARG(QString, typed)));
        QCOMPARE(closes, !answer.isEmpty());
        if (answer.isEmpty()) {
            QCOMPARE(broker.pending(), PromptBroker::Kind::ConnectionText);
            // A blank answer leaves the task waiting, so without this cancel the waitFor below
            // would never return.
            broker.cancel();  // the back arrow
            QCOMPARE(QCoro::waitFor(asked), std::nullopt);
        } else {
            QCOMPARE(QCoro::waitFor(asked), std::optional<QString>(answer));
        }
    }

    void newQuestionOrClosingCancelsTheOpenOne() {
        auto broker = std::make_unique<PromptBroker>();
        QCoro::Task<std::optional<QString>> folder = broker->pickFolder();
        // One question can be open at a time. Asking this one ends the folder task with nullopt,
        // so its coroutine does not hang on a dialog that was replaced.
        QCoro::Task<std::optional<QString>> address = broker->askConnectionText();
        QCOMPARE(QCoro::waitFor(folder), std::nullopt);
        QCOMPARE(broker->pending(), PromptBroker::Kind::ConnectionText);

        // The task outlives the broker, so the broker has to resume it with nullopt as it is
        // destroyed; otherwise waitFor would block for good.
        broker.reset();  // the window went away with the dialog open
        QCOMPARE(QCoro::waitFor(address), std::nullopt);
    }

    // The consent dialog binds to the waiting requests and answers through the invokables.
    void pairingRequestsAnsweredByTheWindow() {
        HomeScreenState state(test::makeTestServices().services);
        // The object is fetched through the property, as the dialog gets it, so a missing property
        // or an unregistered type shows up as null.
        auto* requests = state.property("pairingRequests").value<PairingRequests*>();
        QVERIFY(requests);
        QSignalSpy requested(requests, &PairingRequests::requested);
        requests->ask(
            {QStringLiteral("Pixel"), QStringLiteral("10.0.0.5"), QStringLiteral("android")});
        requests->ask(
            {QStringLiteral("Tab"), QStringLiteral("10.0.0.6"), QStringLiteral("mobile")});
        QCOMPARE(requested.count(), 2);
        QCOMPARE(requests->property("count").toInt(), 2);

        // The answers come in the reverse order of the requests, which works because each request
        // is found by its address and not by its position.
        QVERIFY(QMetaObject::invokeMethod(requests, "deny", Q_ARG(QString, "10.0.0.6")));
        QVERIFY(QMetaObject::invokeMethod(requests, "allow", Q_ARG(QString, "10.0.0.5")));
        QCOMPARE(requests->property("count").toInt(), 0);
        QCOMPARE(state.connectedAddresses(), QStringList{QStringLiteral("10.0.0.5")});

        QVERIFY(QMetaObject::invokeMethod(&state, "forgetDevice", Q_ARG(QString, "10.0.0.5")));
        QVERIFY(state.connectedAddresses().isEmpty());
    }
};

// Needs an event loop for the timers and coroutines but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(WindowSeamTest)
#include "tst_window_seam.moc"
