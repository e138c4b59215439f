/*
 * Runs the system print service against a private dbus-daemon on which an object in this process
 * plays the desktop's portal. The service calls PreparePrint and then Print, and the fake answers
 * each with a delayed Response signal on a request path made from the caller's bus name and token.
 * The tests share one bus and one fake and depend on their order: withoutPortal needs the portal's
 * service name to be free, and the next test registers it, which the last one relies on.
 */
#include "history/print_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace beamlet;

namespace {

// The desktop's print portal as far as printing goes: PreparePrint answers with the page setup
// the test chose (or a cancel), Print keeps the document it is handed.
class FakePrintPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Print")
public:
    explicit FakePrintPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // Response code for PreparePrint: 0 lets printing go on, 1 is the user's cancel.
    uint prepareResponse = 0;
    QVariantMap pageSetup;
    // Both methods append here, so the list also shows which calls came: two entries for a full
    // print, one for a cancelled dialog.
    QStringList titles;
    QByteArray printed;
    uint printedToken = 0;

public Q_SLOTS:
    // Qt D-Bus fills a trailing QDBusMessage parameter with the call itself, and it is not part of
    // the method's D-Bus signature. It is needed for the caller's bus name.
    QDBusObjectPath PreparePrint(const QString&, const QString& title, const QVariantMap&,
                                 const QVariantMap&, const QVariantMap& options,
                                 const QDBusMessage& message) {
        titles.append(title);
        QVariantMap results;
        results.insert(QStringLiteral("settings"), QVariantMap());
        results.insert(QStringLiteral("page-setup"), pageSetup);
        // An arbitrary number that must come back in Print's options, tying the second call to the
        // first. The u suffix matters, as D-Bus distinguishes signed from unsigned integers.
        results.insert(QStringLiteral("token"), 42u);
        return answerLater(message, options, prepareResponse, results);
    }

    QDBusObjectPath Print(const QString&, const QString& title, const QDBusUnixFileDescriptor& fd,
                          const QVariantMap& options, const QDBusMessage& message) {
        titles.append(title);
        QFile file;
        // A QFile opened on a descriptor does not close it by default; fd stays the owner and
        // closes it when the call's arguments are destroyed. The bytes are therefore read now, not
        // when the response is sent.
        if (file.open(fd.fileDescriptor(), QIODevice::ReadOnly)) printed = file.readAll();
        printedToken = options.value(QStringLiteral("token")).toUInt();
        return answerLater(message, options, 0, {});
    }

private:
    // The request's Response signal, sent after the call's own reply as the portal does.
    QDBusObjectPath answerLater(const QDBusMessage& message, const QVariantMap& options,
                                uint response, const QVariantMap& results) {
        // A unique name such as ":1.7" becomes "1_7", as object paths allow neither colons nor
        // dots. The caller can work out the same path beforehand and listen on it before the
        // signal comes.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                             QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        // The lambda copies what it needs because the references end with the call. With this as
        // the context object, the timer is dropped if the portal is destroyed first.
        QTimer::singleShot(10, this, [this, path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The order and types form the signal's signature: an unsigned integer, then a map of
            // variants.
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

    // Copies of a QDBusConnection share one connection, so the signals leave from the one that
    // exports the object.
    QDBusConnection m_bus;
};

}  // namespace

// Printing through the desktop's print portal, on a private message bus with a stand-in portal.
class PrintPortalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A bus of its own that starts no services: no desktop portal of this machine answers.
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The policy must allow owning names, or the fake could not register as the portal later
        // on.
        config.write(QStringLiteral(R"(<busconfig><type>session</type>
<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow own="*"/></policy>
</busconfig>)")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        // Without forking, the daemon stays this QProcess's child and can be killed at the end. It
        // writes its address to standard output as one line, read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon (package dbus) is needed");
        QVERIFY(m_daemon.waitForReadyRead(30000));
        const QByteArray address = m_daemon.readLine().trimmed();
        // Before anything opens the session bus: the print service uses this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // A separately named connection, so calls between the service and the fake cross the
        // daemon as they would between two programs.
        m_portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("portal")));
        QVERIFY(m_portalBus->isConnected());
        m_portal = std::make_unique<FakePrintPortal>(*m_portalBus);
        // Exports the object but claims no service name yet, so callers looking for the portal
        // still find nobody.
        QVERIFY(m_portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                            m_portal.get(), QDBusConnection::ExportAllSlots));
    }

    void cleanupTestCase() {
        // The fake holds a copy of the connection, and a connection closes only when its last
        // handle is gone. So the handles go first, then the name, then the daemon.
        m_portal.reset();
        m_portalBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // No portal on the bus: printing says there is no printing system.
    void withoutPortal() {
        try {
            // waitFor rethrows what the coroutine threw, so a failed print lands in the catch
            // block.
            QCoro::waitFor(makeSystemPrintService()->print(
                QStringLiteral("a.txt"), [](const QPageLayout&) { return QByteArray(); }));
            QFAIL("printing did not fail");
        } catch (const std::runtime_error& error) {
            QVERIFY(QString::fromUtf8(error.what())
                        .startsWith(QLatin1String("no printing system found")));
        }
    }

    // The dialog's paper and margins make the document; the document is what gets printed.
    void printsWhatTheSourceMadeForTheChosenPage() {
        QVERIFY(m_portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        m_portal->prepareResponse = 0;
        // Sizes and margins are in millimetres: 215.9 x 279.4 is upright Letter, with the turn
        // given separately. The four margins differ so that a swapped pair shows up.
        m_portal->pageSetup = {{QStringLiteral("Width"), 215.9},
                               {QStringLiteral("Height"), 279.4},
                               {QStringLiteral("MarginTop"), 5.0},
                               {QStringLiteral("MarginBottom"), 6.0},
                               {QStringLiteral("MarginLeft"), 7.0},
                               {QStringLiteral("MarginRight"), 8.0},
                               {QStringLiteral("Orientation"), QStringLiteral("landscape")}};
        QPageLayout asked;
        // waitFor runs an event loop, in which the fake, living in the same thread, receives its
        // calls and fires its timer.
        QCoro::waitFor(makeSystemPrintService()->print(
            QStringLiteral("photo.jpg"), [&asked](const QPageLayout& format) {
                asked = format;
                return QByteArray("%PDF-made for the page");
            }));
        QCOMPARE(m_portal->titles, QStringList({"photo.jpg", "photo.jpg"}));
        QCOMPARE(m_portal->printed, QByteArray("%PDF-made for the page"));
        QCOMPARE(m_portal->printedToken, 42u);
        QCOMPARE(asked.pageSize().id(), QPageSize::Letter);
        QCOMPARE(asked.orientation(), QPageLayout::Landscape);
        // QMarginsF takes left, top, right, bottom, hence 7, 5, 8, 6.
        QCOMPARE(asked.margins(QPageLayout::Millimeter), QMarginsF(7, 5, 8, 6));
    }

    void cancelledDialogPrintsNothing() {
        m_portal->prepareResponse = 1;
        // The fake is shared, so what the previous test left in it has to go first.
        m_portal->titles.clear();
        m_portal->printed.clear();
        bool made = false;
        QCoro::waitFor(
            makeSystemPrintService()->print(QStringLiteral("b.pdf"), [&made](const QPageLayout&) {
                made = true;
                return QByteArray("%PDF");
            }));
        QVERIFY(!made);
        QCOMPARE(m_portal->titles, QStringList{QStringLiteral("b.pdf")});
        QVERIFY(m_portal->printed.isEmpty());
    }

private:
    // Declared first and thus destroyed last: it holds the daemon's configuration and socket.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<FakePrintPortal> m_portal;
};

QTEST_GUILESS_MAIN(PrintPortalTest)
#include "tst_print_portal.moc"
