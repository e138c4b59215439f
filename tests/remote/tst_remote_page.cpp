// The remote page's command connection: a WebSocket on the real HTTP engine, driven by Qt's
// WebSocket client. Every datagram command acts alike from the page; only allowed senders act;
// a tap into a text field asks the page for its keyboard; a held button goes up when the page
// goes away.

#include "http/http_server.h"
#include "remote/datagram_channel.h"
#include "remote/mouse_controller.h"
#include "remote/remote_page_session.h"
#include "support/remote_fakes.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QWebSocket>

#include <chrono>

using namespace beamlet;
using beamlet::test::RemoteFixture;
using beamlet::test::tap;
using namespace std::chrono_literals;

namespace {

// Every command of the datagram table, arguments of each kind, and names that are none.
const QStringList kCommands = {"M,1.5,-2",
                               "M,10",
                               "M,x,5",
                               "S,-0.8",
                               "Z,0.5",
                               "Z_END",
                               "HS,1",
                               "K,hello, world",
                               "K,BACKSPACE",
                               "K,ENTER",
                               "K,é✓",
                               "K,",
                               "MIN",
                               "TASKVIEW",
                               "ALT_TAB",
                               "ALT_TAB_PREV",
                               "CTRL_TAB",
                               "CTRL_TAB_PREV",
                               "RELEASE_KEYS",
                               "DESKTOP_LEFT",
                               "DESKTOP_RIGHT",
                               "LDOWN",
                               "LUP",
                               "RDOWN",
                               "RUP",
                               "MEDIA_PLAY",
                               "VOL_UP",
                               "VOL_DOWN",
                               "MUTE",
                               "VOLUME_SET,40",
                               "VOLUME_SET,abc",
                               "NEXT",
                               "PREV",
                               "MEDIA_NEXT",
                               "MEDIA_PREV",
                               "SKIP_FORWARD",
                               "SKIP_BACKWARD",
                               "ARROW_UP",
                               "KEY_UP",
                               "UP",
                               "ARROW_DOWN",
                               "KEY_DOWN",
                               "DOWN",
                               "ARROW_LEFT",
                               "KEY_LEFT",
                               "LEFT",
                               "ARROW_RIGHT",
                               "KEY_RIGHT",
                               "RIGHT",
                               "F5",
                               "F11",
                               "ESC",
                               "ALT_F4",
                               "CLOSE",
                               "CL",
                               "CR",
                               "SCREEN_TOGGLE",
                               "SCREEN_OFF",
                               "SCREEN_ON",
                               "BRIGHTNESS_SET,30",
                               "BRIGHTNESS_SET,",
                               "BRIGHTNESS_UP",
                               "BRIGHTNESS_DOWN",
                               "PRINT",
                               "print",
                               "CTRL_C",
                               "COPY",
                               "CTRL_V",
                               "PASTE",
                               "CTRL_A",
                               "SELECT_ALL",
                               "left",
                               "CL\n",
                               "move"};

// Typed after each command on both paths: once it has arrived, so has the command.
const QString kMarker = QStringLiteral("K,z");

// One way into remote control: its own recording backend and controller.
struct Path {
    RemoteFixture fx;
    std::unique_ptr<MouseController> mc;
    explicit Path(RemoteTimings timings) {
        fx.parts.timings = timings;
        mc = fx.makeController();
    }
    // The events up to and including the marker, which is left out.
    QStringList untilMarker() {
        QStringList events = fx.input->takeEvents();
        const QStringList marker = tap('Z');
        if (events.size() >= marker.size()) events.resize(events.size() - marker.size());
        return events;
    }
    bool markerArrived() const { return fx.input->events().endsWith(tap('Z').constLast()); }
};

RemoteTimings quietTimings() {
    RemoteTimings timings;
    // Nothing lets go by itself while a command is compared.
    timings.zoomRelease = 60s;
    timings.switchRelease = 60s;
    timings.secondLook = 20ms;
    return timings;
}

}  // namespace

class RemotePageTest : public QObject {
    Q_OBJECT

private:
    QObject m_sessions;
    std::unique_ptr<Path> m_page;
    std::unique_ptr<http::HttpServer> m_server;
    bool m_allowed = true;
    std::unique_ptr<QWebSocket> m_client;
    QStringList m_received;

    void startServer() {
        m_page = std::make_unique<Path>(quietTimings());
        m_server = std::make_unique<http::HttpServer>(makeRemotePageSocketHandler(
            &m_sessions, m_page->mc.get(),
            [this](const QString& address) {
                return m_allowed && address == QLatin1String("127.0.0.1");
            },
            quietTimings()));
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    }

    void openClient() {
        m_received.clear();
        m_client = std::make_unique<QWebSocket>();
        connect(m_client.get(), &QWebSocket::textMessageReceived, this,
                [this](const QString& text) { m_received << text; });
        QSignalSpy connected(m_client.get(), &QWebSocket::connected);
        m_client->open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/remote").arg(m_server->serverPort())));
        QVERIFY(connected.wait(10000));
    }

private Q_SLOTS:
    void init() {
        m_allowed = true;
        startServer();
    }

    void cleanup() {
        m_client.reset();
        m_server.reset();
        qDeleteAll(m_sessions.children());
        m_page.reset();
    }

    // The same command table, sender by sender: what a datagram does, the page's message does.
    void everyDatagramCommandActsAlikeFromThePage() {
        Path datagrams(quietTimings());
        auto* bound = new QUdpSocket;
        QVERIFY(bound->bind(QHostAddress::LocalHost, 0));
        const quint16 udpPort = bound->localPort();
        DatagramChannel channel(DatagramSocket::adopt(bound), datagrams.mc.get(),
                                [](const QString&) { return true; });
        QUdpSocket udp;
        openClient();
        QTRY_COMPARE(m_received, QStringList{RemotePageSession::kAllowed});

        for (const QString& command : kCommands) {
            for (const QString& text : {command, kMarker}) {
                udp.writeDatagram(text.toUtf8(), QHostAddress::LocalHost, udpPort);
                m_client->sendTextMessage(text);
            }
            QTRY_VERIFY2(datagrams.markerArrived(), qPrintable(command));
            QTRY_VERIFY2(m_page->markerArrived(), qPrintable(command));
            const QStringList expected = datagrams.untilMarker();
            QCOMPARE(m_page->untilMarker(), expected);
        }
    }

    // A page whose address is not allowed moves nothing and is told so; once the user allows
    // it, the page hears it without asking and its commands act.
    void onlyAnAllowedPageActs() {
        m_allowed = false;
        openClient();
        QTRY_COMPARE(m_received, QStringList{RemotePageSession::kNotAllowed});
        m_client->sendTextMessage(QStringLiteral("M,10,0"));
        m_client->sendTextMessage(QStringLiteral("CL"));
        QTest::qWait(100);
        QCOMPARE(m_page->fx.input->events(), QStringList());

        m_allowed = true;
        remotePagesSendersChanged(&m_sessions);
        QTRY_COMPARE(m_received,
                     (QStringList{RemotePageSession::kNotAllowed, RemotePageSession::kAllowed}));
        m_client->sendTextMessage(QStringLiteral("M,10,0"));
        QTRY_COMPARE(m_page->fx.input->cursor().x, 132);

        m_allowed = false;  // the device was removed: the next command is refused and told
        m_client->sendTextMessage(QStringLiteral("M,10,0"));
        QTRY_COMPARE(m_received.size(), 3);
        QCOMPARE(m_received.last(), QString::fromLatin1(RemotePageSession::kNotAllowed));
        QCOMPARE(m_page->fx.input->cursor().x, 132);
    }

    void tapIntoTextFieldAsksForTheKeyboard() {
        openClient();
        QTRY_COMPARE(m_received, QStringList{RemotePageSession::kAllowed});
        m_page->fx.probe->immediate = true;
        m_client->sendTextMessage(QStringLiteral("CL"));
        // At once and again after the second look.
        QTRY_COMPARE(m_received,
                     (QStringList{RemotePageSession::kAllowed, "KEYBOARD_SHOW", "KEYBOARD_SHOW"}));
        m_page->fx.probe->immediate = false;
        m_client->sendTextMessage(QStringLiteral("CL"));
        m_client->sendTextMessage(kMarker);
        QTRY_VERIFY(m_page->markerArrived());
        QTest::qWait(60);
        QCOMPARE(m_received.size(), 3);
    }

    // A page that goes away mid-drag, or while holding the right button, lets go of it.
    void closingMidDragReleasesTheButton() {
        Path reference(quietTimings());
        reference.mc->leftUp();
        reference.mc->rightUp();
        const QStringList ups = reference.fx.input->takeEvents();

        openClient();
        QTRY_COMPARE(m_received, QStringList{RemotePageSession::kAllowed});
        for (const char* text : {"LDOWN", "M,5,5", "RDOWN"})
            m_client->sendTextMessage(QString::fromLatin1(text));
        m_client->sendTextMessage(kMarker);
        QTRY_VERIFY(m_page->markerArrived());
        m_page->fx.input->takeEvents();
        m_client->close();
        QTRY_COMPARE(m_page->fx.input->events(), ups);

        // Let go of already: closing presses nothing more.
        openClient();
        QTRY_COMPARE(m_received, QStringList{RemotePageSession::kAllowed});
        m_client->sendTextMessage(QStringLiteral("LDOWN"));
        m_client->sendTextMessage(QStringLiteral("LUP"));
        m_client->sendTextMessage(kMarker);
        QTRY_VERIFY(m_page->markerArrived());
        m_page->fx.input->takeEvents();
        QSignalSpy gone(m_sessions.children().constLast(), &QObject::destroyed);
        m_client->close();
        QVERIFY(gone.wait(10000));
        QCOMPARE(m_page->fx.input->events(), QStringList());
    }

    // Connections cost the computer a socket each, even while they wait: one address gets a few.
    void pagesPerAddressAreBounded() {
        std::vector<std::unique_ptr<QWebSocket>> clients;
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1/remote").arg(m_server->serverPort()));
        const auto open = [&] {
            auto client = std::make_unique<QWebSocket>();
            QSignalSpy connected(client.get(), &QWebSocket::connected);
            QSignalSpy failed(client.get(),
                              qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
            client->open(url);
            const bool done =
                QTest::qWaitFor([&] { return connected.count() || failed.count(); }, 10000);
            const bool opened = done && connected.count() == 1;
            clients.push_back(std::move(client));
            return opened;
        };
        for (int i = 0; i < kMaxPagesPerAddress; ++i) QVERIFY(open());
        QVERIFY(!open());
        QSignalSpy gone(m_sessions.children().constFirst(), &QObject::destroyed);
        clients.front()->close();
        QVERIFY(gone.wait(10000));
        QVERIFY(open());
    }
};

QTEST_GUILESS_MAIN(RemotePageTest)
#include "tst_remote_page.moc"
