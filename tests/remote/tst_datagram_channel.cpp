// The datagram channel over a real loopback socket: grammar, command table, notices, the
// known-sender restriction, and datagrams read in batches.

#include "remote/datagram_channel.h"
#include "remote/mouse_controller.h"
#include "support/remote_fakes.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <chrono>

using namespace beamlet;
using beamlet::test::RemoteFixture;

using beamlet::test::chord;
using beamlet::test::keys;
using beamlet::test::media;
using beamlet::test::tap;
using namespace std::chrono_literals;

namespace {

// Shorter than the program's, so that waiting for the second look takes less.
constexpr std::chrono::milliseconds kSecondLook = 25ms;

// One datagram the client got back. The sender port shows whether the answer came from the
// channel's own socket, and the time shows which look at the focus caused it.
struct Notice {
    QByteArray payload;
    quint16 fromPort;
    qint64 atMs;
};

}  // namespace

// Each test sends real datagrams from m_client to a channel on a loopback port picked by the
// system, then compares the input events recorded by the fixture, the notices that come back and
// the addresses the filter was asked about. Client and channel share one thread, so nothing is
// read or answered until the test lets the event loop run.
class DatagramChannelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RemoteFixture> m_fx;
    std::unique_ptr<MouseController> m_mc;
    // A raw pointer because one test deletes the channel from inside its own signal. Whoever
    // deletes it must set or replace the pointer, or cleanup() would delete it twice.
    DatagramChannel* m_channel = nullptr;
    // Counts handled datagrams, dropped ones included; send() uses the count to know when it may
    // go on.
    std::unique_ptr<QSignalSpy> m_handled;
    std::unique_ptr<QUdpSocket> m_client;
    quint16 m_serverPort = 0;
    // The filter reads this list on each call, so a test can change who is known while the channel
    // is running.
    QStringList m_known;
    // Each address the filter was asked about, in order and with repeats.
    QStringList m_asked;

    // A channel on a fresh socket bound to `address`, the filter knowing only `known`.
    void startChannel(const QHostAddress& address, const QString& known) {
        // Called by init() and again by tests that need another address, so the earlier spy and
        // channel go first. The question log restarts as well, leaving only what the new channel
        // asks.
        m_handled.reset();
        delete m_channel;
        m_known = {known};
        m_asked.clear();
        auto* server = new QUdpSocket;
        QVERIFY(server->bind(address, 0));
        // Binding to port 0 lets the system choose a free port, so the number is known only after
        // bind() and is read before the socket is handed over.
        m_serverPort = server->localPort();
        m_channel = new DatagramChannel(
            DatagramSocket::adopt(server), m_mc.get(),
            [this](const QString& address) {
                m_asked << address;
                return m_known.contains(address);
            },
            kSecondLook);
        // A new spy starts from zero, so counts in a test refer to this channel alone.
        m_handled = std::make_unique<QSignalSpy>(m_channel, &DatagramChannel::datagramHandled);
    }

    // Sends the datagrams one by one, each handled before the next goes.
    void send(const QList<QByteArray>& payloads, QUdpSocket* from = nullptr,
              const QHostAddress& to = QHostAddress::LocalHost) {
        if (!from) from = m_client.get();
        for (const QByteArray& payload : payloads) {
            // The count is taken before writing and must then grow by one. This also works for
            // datagrams from unknown senders, because the signal comes for them too; without the
            // wait, several payloads could be read as one batch.
            const auto before = m_handled->count();
            QCOMPARE(from->writeDatagram(payload, to, m_serverPort), payload.size());
            QTRY_COMPARE(m_handled->count(), before + 1);
        }
    }

    // Queues the datagrams before the channel reads any: they arrive as one burst.
    void sendBurst(const QList<QByteArray>& payloads) {
        // Nothing in this loop runs the event loop, so the channel cannot read until the caller
        // starts waiting. The kernel's receive buffer has to hold the whole burst.
        for (const QByteArray& payload : payloads)
            QCOMPARE(m_client->writeDatagram(payload, QHostAddress::LocalHost, m_serverPort),
                     payload.size());
    }

    // "K,a", "K,b", ... cycling through the alphabet, and the taps they type.
    static std::pair<QList<QByteArray>, QStringList> letters(int count) {
        QList<QByteArray> datagrams;
        QStringList taps;
        for (int i = 0; i < count; ++i) {
            // The datagram carries the small letter while the expected tap uses the capital's
            // code: i = 27 gives "K,b" and tap('B').
            datagrams << "K," + QByteArray(1, char('a' + i % 26));
            taps << tap('A' + i % 26);
        }
        return {datagrams, taps};
    }

    // Everything the client receives within the time given, with arrival times from `clock`.
    QList<Notice> receive(const QElapsedTimer& clock, int forMs) {
        // The limit counts from the start of the clock, not from this call, so time already spent
        // in send() is included. A clock that is past the limit on entry yields an empty list.
        QList<Notice> notices;
        while (clock.elapsed() < forMs) {
            // The wait also runs the event loop, which the channel needs for its delayed look.
            // Arrival times can therefore be some milliseconds late, but not early.
            QTest::qWait(5);
            while (m_client->hasPendingDatagrams()) {
                const QNetworkDatagram d = m_client->receiveDatagram();
                notices.append({d.data(), quint16(d.senderPort()), clock.elapsed()});
            }
        }
        return notices;
    }

private Q_SLOTS:
    void init() {
        // The order matters: the controller comes from the fixture and the channel takes a pointer
        // to the controller. A new fixture for each row also means that no held key or changed
        // level carries over.
        m_fx = std::make_unique<RemoteFixture>();
        m_mc = m_fx->makeController();
        startChannel(QHostAddress::LocalHost, QStringLiteral("127.0.0.1"));
        m_client = std::make_unique<QUdpSocket>();
        QVERIFY(m_client->bind(QHostAddress::LocalHost, 0));
    }

    void cleanup() {
        m_handled.reset();
        // The channel holds a plain pointer to the controller, so it has to go before m_mc is
        // reset. Deleting a null pointer is harmless, which covers the test that has already
        // deleted the channel.
        delete m_channel;
        m_channel = nullptr;
        m_client.reset();
        m_mc.reset();
    }

    void grammar_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("argument");
        QTest::newRow("no comma") << "CL"
                                  << "CL"
                                  << "";
        // Only the first comma separates, so text to be typed may contain commas itself.
        QTest::newRow("later commas stay") << "K,hello, world"
                                           << "K"
                                           << "hello, world";
        QTest::newRow("empty argument") << "K,"
                                        << "K"
                                        << "";
        QTest::newRow("nothing trimmed") << " M ,1"
                                         << " M "
                                         << "1";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void grammar() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, argument);
        const DatagramCommand command = splitDatagram(text);
        QCOMPARE(command.name, name);
        QCOMPARE(command.argument, argument);
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("decimal");
        QTest::addColumn<int>("integer");  // -999: not an integer
        QTest::newRow("plain") << "40" << 40.0 << 40;
        QTest::newRow("white space around") << " 40\n" << 40.0 << 40;
        QTest::newRow("signs") << "-3" << -3.0 << -3;
        QTest::newRow("plus") << "+7" << 7.0 << 7;
        QTest::newRow("fraction") << "-0.8" << -0.8 << -999;
        QTest::newRow("exponent") << "1e2" << 100.0 << -999;
        // The two readers differ on bad text: the decimal one falls back to 0, while the integer
        // one reports that there is no value. Commands built on them differ in the same way, as
        // the rows for M and VOLUME_SET with text show.
        QTest::newRow("text") << "abc" << 0.0 << -999;
        QTest::newRow("empty") << "" << 0.0 << -999;
        QTest::newRow("inner space") << "4 0" << 0.0 << -999;
        // The decimal keeps the full value, while the integer stops at the largest 32-bit int
        // instead of wrapping or failing.
        QTest::newRow("beyond int is clamped") << "99999999999" << 99999999999.0 << 2147483647;
    }

    void numbers() {
        QFETCH(QString, text);
        QFETCH(double, decimal);
        QFETCH(int, integer);
        QCOMPARE(readDecimal(text), decimal);
        QCOMPARE(readInteger(text).value_or(-999), integer);
    }

    void commands_data() {
        QTest::addColumn<QList<QByteArray>>("datagrams");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("brightness");
        // Brightness defaults to 50, the starting level, so a row that leaves it out also checks
        // that its commands do not touch it.
        const auto row = [](const char* name, QList<QByteArray> datagrams, QStringList events,
                            int brightness = 50) {
            QTest::newRow(name) << datagrams << events << brightness;
        };
        // Pointer, wheel, zoom.
        row("M", {"M,3.5,-1.25"}, {"setpos 111 96"});
        // The unreadable x counts as 0, so x stays at the starting 100 and only y moves. The
        // distance is not a fixed multiple: 2 moves by 6 in the next row, but 5 moves by 16 here.
        row("M with text reads 0", {"M,x,5"}, {"setpos 100 116"});
        row("M ignores extra pieces", {"M,1,2,3"}, {"setpos 103 106"});
        row("M with one piece", {"M,10"}, {});
        // The single piece moves nothing, yet the datagram still ends both held switches: the last
        // two events release 18 and then 17, the keys that ALT_TAB and CTRL_TAB left down.
        row("M releases held switches", {"ALT_TAB", "CTRL_TAB", "M,10"},
            keys({{18, 0}, {9, 0}, {9, 2}, {17, 0}, {9, 0}, {9, 2}, {18, 2}, {17, 2}}));
        row("M keeps a held button", {"LDOWN", "M,1,0", "M,1,0", "LUP"},
            {"mouse 2 0 0", "setpos 103 100", "setpos 106 100", "mouse 4 0 0"});
        // One unit is 6 wheel steps, so -0.8 gives -4.8, which is cut towards zero to -4.
        row("S", {"S,-0.8"}, {"mouse 2048 0 -4"});
        row("S with white space", {"S, 2 "}, {"mouse 2048 0 12"});
        row("S with text", {"S,abc"}, {});
        row("HS", {"HS,1"}, {"mouse 4096 0 5"});
        // Zooming presses 162 and keeps it down, so this row ends without a release. The release
        // comes with Z_END, as in the next row.
        row("Z", {"Z,0.5"}, {"key 162 0", "mouse 2048 0 120"});
        row("Z then Z_END", {"Z,1", "Z_END"}, {"key 162 0", "mouse 2048 0 240", "key 162 2"});
        // Typing.
        row("K", {"K,a,b"}, tap(65) + tap(188) + tap(66));
        row("K empty", {"K,"}, {});
        row("K BACKSPACE", {"K,BACKSPACE"}, tap(8));
        row("K ENTER", {"K,ENTER"}, tap(13));
        // Only the capitals in "K,BACKSPACE" name the key. The small-letter word is ordinary text
        // and gives nine taps, each letter shifted to its capital's code, such as 'b' to 66.
        QStringList letters;
        for (const char c : QByteArray("backspace")) letters << tap(c - 'a' + 'A');
        row("K backspace is typed", {"K,backspace"}, letters);
        // Switching and chords.
        row("MIN", {"MIN"}, chord(91, 68));
        row("TASKVIEW", {"TASKVIEW"}, chord(91, 9));
        row("ALT_TAB_PREV", {"ALT_TAB_PREV"}, keys({{18, 0}, {16, 0}, {9, 0}, {9, 2}, {16, 2}}));
        row("CTRL_TAB_PREV", {"CTRL_TAB_PREV"}, keys({{17, 0}, {16, 0}, {9, 0}, {9, 2}, {16, 2}}));
        row("RELEASE_KEYS", {"ALT_TAB", "RELEASE_KEYS"}, keys({{18, 0}, {9, 0}, {9, 2}, {18, 2}}));
        row("DESKTOP_LEFT", {"DESKTOP_LEFT"},
            keys({{162, 0}, {91, 0}, {37, 0}, {37, 2}, {91, 2}, {162, 2}}));
        row("DESKTOP_RIGHT", {"DESKTOP_RIGHT"},
            keys({{162, 0}, {91, 0}, {39, 0}, {39, 2}, {91, 2}, {162, 2}}));
        row("buttons", {"LDOWN", "LUP", "RDOWN", "RUP", "CL", "CR"},
            {"mouse 2 0 0", "mouse 4 0 0", "mouse 8 0 0", "mouse 16 0 0", "mouse 2 0 0",
             "mouse 4 0 0", "mouse 8 0 0", "mouse 16 0 0"});
        // This name works in both spellings, unlike the small-letter names further down, which
        // match nothing.
        row("PRINT and print", {"PRINT", "print"}, chord(17, 80) + chord(17, 80));
        row("copy", {"CTRL_C", "COPY"}, chord(17, 67) + chord(17, 67));
        row("paste", {"CTRL_V", "PASTE"}, chord(17, 86) + chord(17, 86));
        row("select all", {"CTRL_A", "SELECT_ALL"}, chord(17, 65) + chord(17, 65));
        row("close", {"ALT_F4", "CLOSE"}, chord(18, 115) + chord(18, 115));
        row("F5 F11 ESC", {"F5", "F11", "ESC"}, tap(116) + tap(122) + tap(27));
        // Arrows and slides.
        row("right", {"NEXT", "SKIP_FORWARD", "ARROW_RIGHT", "KEY_RIGHT", "RIGHT"},
            tap(39) + tap(39) + tap(39) + tap(39) + tap(39));
        row("left", {"PREV", "SKIP_BACKWARD", "ARROW_LEFT", "KEY_LEFT", "LEFT"},
            tap(37) + tap(37) + tap(37) + tap(37) + tap(37));
        row("up", {"ARROW_UP", "KEY_UP", "UP"}, tap(38) + tap(38) + tap(38));
        row("down", {"ARROW_DOWN", "KEY_DOWN", "DOWN"}, tap(40) + tap(40) + tap(40));
        // Media, volume, screen, brightness.
        row("media", {"MEDIA_PLAY", "MEDIA_NEXT", "MEDIA_PREV", "MUTE"},
            media(179) + media(176) + media(177) + media(173));
        row("volume steps", {"VOL_UP", "VOL_DOWN"}, media(175) + media(174));
        // The blank before 40 is accepted. The level is reached by repeated key presses, here five
        // of 174, the same code that VOL_DOWN sends once.
        row("VOLUME_SET", {"VOLUME_SET, 40"},
            media(174) + media(174) + media(174) + media(174) + media(174));
        row("VOLUME_SET with text", {"VOLUME_SET,abc"}, {});
        row("VOLUME_SET with a fraction", {"VOLUME_SET,45.5"}, {});
        // SCREEN_ON adds a mouse move of 1 and one of -1, which cancel out and leave the pointer
        // where it was. The toggle depends on the remembered state: after SCREEN_ON it switches
        // off again.
        row("screen", {"SCREEN_OFF", "SCREEN_ON", "SCREEN_TOGGLE"},
            {"power 2", "power -1", "mouse 1 1 0", "mouse 1 -1 0", "power 2"});
        row("BRIGHTNESS_SET", {"BRIGHTNESS_SET,30"}, {}, 30);
        row("BRIGHTNESS_SET clamps", {"BRIGHTNESS_SET,150"}, {}, 100);
        // An empty argument is not read as 0, which would darken the screen; the level stays where
        // it was.
        row("BRIGHTNESS_SET empty", {"BRIGHTNESS_SET,"}, {}, 50);
        row("BRIGHTNESS_UP", {"BRIGHTNESS_UP", "BRIGHTNESS_UP"}, {}, 70);
        row("BRIGHTNESS_DOWN", {"BRIGHTNESS_DOWN"}, {}, 40);
        // What matches nothing.
        row("lower-case names of the HTTP route", {"left", "esc", "cl"}, {});
        row("trailing line end", {"CL\n", "ESC\r\n"}, {});
        row("leading space", {" CL"}, {});
        // UDP carries datagrams without a payload. This one still counts as handled, so send()
        // does not hang on it.
        row("empty datagram", {""}, {});
        row("bad UTF-8", {"K,\xff\xfe"}, {});
        // The largest datagram IPv4 carries is read whole, not cut to some buffer's size.
        row("largest datagram", {"S," + QByteArray(65504, ' ') + "1"}, {"mouse 2048 0 6"});
    }

    void commands() {
        QFETCH(QList<QByteArray>, datagrams);
        QFETCH(QStringList, events);
        QFETCH(int, brightness);
        send(datagrams);
        // The whole list is compared, so a surplus, missing or reordered event fails the row.
        QCOMPARE(m_fx->input->takeEvents(), events);
        QCOMPARE(m_mc->currentBrightness(), brightness);
    }

    void keyboardNotices_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<bool>("host");
        QTest::addColumn<int>("notices");
        // A hit of the immediate probe gives a notice at the first look and another at the delayed
        // one. The host probe counts only at the delayed look, hence a single notice when it alone
        // answers yes.
        QTest::newRow("CL into a text field") << QByteArray("CL") << true << false << 2;
        QTest::newRow("LUP into a text field") << QByteArray("LUP") << true << false << 2;
        QTest::newRow("CL, only the host sees it") << QByteArray("CL") << false << true << 1;
        QTest::newRow("CL elsewhere") << QByteArray("CL") << false << false << 0;
        // Both probes say yes here and in the next row, so the missing notices show that a right
        // click or a move does not start a look at all.
        QTest::newRow("CR into a text field") << QByteArray("CR") << true << true << 0;
        QTest::newRow("M into a text field") << QByteArray("M,1,1") << true << true << 0;
    }

    void keyboardNotices() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, immediate);
        QFETCH(bool, host);
        QFETCH(int, notices);
        m_fx->probe->immediate = immediate;
        m_fx->probe->host = host;
        QElapsedTimer clock;
        // Started before the tap goes out, so a measured time can exceed the true delay but not
        // fall short of it. That makes the lower bound on the last notice valid.
        clock.start();
        send({datagram});
        const QList<Notice> received = receive(clock, 150);
        QCOMPARE(received.size(), notices);
        for (const Notice& n : received) {
            QCOMPARE(n.payload, QByteArray("KEYBOARD_SHOW"));
            QCOMPARE(n.fromPort, m_serverPort);
        }
        // The delayed look comes no sooner than its interval after the tap.
        if (notices > 0)
            QVERIFY2(received.last().atMs >= kSecondLook.count() - 1,
                     qPrintable(QString::number(received.last().atMs)));
    }

    void aFailingProbeSendsNothing() {
        m_fx->probe->throws = true;
        QElapsedTimer clock;
        clock.start();
        send({"CL"});
        QVERIFY(receive(clock, 100).isEmpty());
        // The click is still carried out in full; the exception from the probe costs only the
        // notice.
        QCOMPARE(m_fx->input->takeEvents(), QStringList({"mouse 2 0 0", "mouse 4 0 0"}));
    }

    void unknownSendersAreDroppedUnanswered() {
        m_known.clear();
        m_fx->probe->immediate = true;
        QElapsedTimer clock;
        clock.start();
        send({"CL", "ESC", "K,abc", "SCREEN_OFF"});
        QVERIFY(receive(clock, 100).isEmpty());
        QVERIFY(m_fx->input->events().isEmpty());
        // The sender is refused before the command has any effect: the focus is not even looked
        // at, although the probe would have said yes.
        QCOMPARE(m_fx->probe->immediateCalls, 0);
        QCOMPARE(m_asked.value(0), QStringLiteral("127.0.0.1"));
    }

    void aFailingCommandIsDroppedAndTheNextOneRuns() {
        m_fx->probe->immediate = true;
        m_fx->input->setUnavailable(true);
        QElapsedTimer clock;
        clock.start();
        // QTest fails the test if this message does not appear, so the line also checks that the
        // error is logged.
        QTest::ignoreMessage(QtWarningMsg,
                             "Unhandled error in datagram handler: input backend unavailable");
        send({"CL"});
        QVERIFY(receive(clock, 100).isEmpty());
        m_fx->input->setUnavailable(false);
        send({"ESC"});
        // Only the ESC tap is recorded, so the failed click left no half-done press behind and the
        // channel went on reading.
        QCOMPARE(m_fx->input->takeEvents(), tap(27));
    }

    // More datagrams than one read takes: every one handled once, in the order sent, also when
    // a handler runs a nested event loop while the rest of the burst is still waiting.
    void burstsAreHandledInOrder_data() {
        QTest::addColumn<bool>("nestedLoop");
        QTest::newRow("plain") << false;
        QTest::newRow("handler runs a nested event loop") << true;
    }

    void burstsAreHandledInOrder() {
        QFETCH(bool, nestedLoop);
        if (nestedLoop) {
            connect(m_channel, &DatagramChannel::datagramHandled, this, [this] {
                // The spy was connected first and has already counted when this runs, so 1 means
                // the first datagram. The nested loop gives the channel a chance to read again
                // while it is still inside its own handler.
                if (m_handled->count() == 1) QTest::qWait(50);
            });
        }
        // Within the default receive buffer of 256 such datagrams, so the kernel drops none.
        const auto [datagrams, taps] = letters(200);
        sendBurst(datagrams);
        QTRY_COMPARE(m_handled->count(), datagrams.size());
        // Reaching the right count is not enough: a datagram handled twice might only show up a
        // little later.
        QTest::qWait(50);
        QCOMPARE(m_handled->count(), datagrams.size());
        QCOMPARE(m_fx->input->takeEvents(), taps);
    }

    // A burst of taps costs one look at the focus and one later look, not one each; every tap
    // is still carried out.
    void aBurstOfTapsSharesItsLooks() {
        m_fx->probe->immediate = true;
        m_fx->probe->host = true;
        QElapsedTimer clock;
        clock.start();
        sendBurst(QList<QByteArray>(200, "CL"));
        QTRY_COMPARE(m_handled->count(), 200);
        const QList<Notice> notices = receive(clock, 200);
        // A click is a press and a release, so 200 taps give 400 events and none has been dropped
        // to save looks.
        QCOMPARE(m_fx->input->takeEvents().size(), 400);
        // The burst may be read in several batches, each with a look of its own, so the bound
        // leaves room for a few but is far below 200.
        QVERIFY2(m_fx->probe->immediateCalls <= 5,
                 qPrintable(QString::number(m_fx->probe->immediateCalls)));
        QVERIFY2(m_fx->probe->hostCalls <= 2, qPrintable(QString::number(m_fx->probe->hostCalls)));
        QVERIFY(!notices.isEmpty());
        QVERIFY(notices.size() <= m_fx->probe->immediateCalls + m_fx->probe->hostCalls);
    }

    // Costly commands in a flood are handled a slice at a time: the event loop gets its turn
    // between slices (the HTTP server and the window run there), and none is lost or reordered.
    void aFloodLeavesTheLoopItsTurns() {
        constexpr int kCount = 60;
        // Stays at -1 until the queued call has run, which keeps "not run yet" apart from any real
        // count.
        int handledWhenLoopRan = -1;
        connect(m_channel, &DatagramChannel::datagramHandled, this, [&] {
            if (m_handled->count() != 1) return;
            // Queued while the first datagram is handled, this call runs when the event loop gets
            // its next turn. The count it then sees tells how many datagrams went before that
            // turn; a channel that drained everything in one go would give 60.
            QMetaObject::invokeMethod(
                this, [&] { handledWhenLoopRan = int(m_handled->count()); }, Qt::QueuedConnection);
        });
        QList<QByteArray> flood;
        // Each datagram types 4096 characters, which makes a single command costly enough for the
        // flood to need more than one slice.
        for (int i = 0; i < kCount; ++i) flood << "K," + QByteArray(4096, char('a' + i % 26));
        sendBurst(flood);
        QTRY_COMPARE(m_handled->count(), kCount);
        QTRY_VERIFY(handledWhenLoopRan > 0);
        QVERIFY2(handledWhenLoopRan < kCount, qPrintable(QString::number(handledWhenLoopRan)));
        // The last text was typed last.
        const QStringList events = m_fx->input->takeEvents();
        // A tap is two events, so the last two belong to the last character: 59 % 26 = 7, which is
        // 'H'.
        QCOMPARE(events.mid(events.size() - 2), tap('A' + (kCount - 1) % 26));
    }

    void deletingTheChannelWhileHandlingStopsReading() {
        int handled = 0;
        connect(m_channel, &DatagramChannel::datagramHandled, this, [this, &handled] {
            ++handled;
            // The channel is destroyed while it is emitting, with four datagrams still unread. It
            // must not touch its members after the signal returns, and clearing the pointer keeps
            // cleanup() from deleting it again.
            delete m_channel;
            m_channel = nullptr;
        });
        sendBurst(letters(5).first);
        QTRY_VERIFY(m_channel == nullptr);
        // Gives the remaining datagrams time to be handled wrongly before the count is checked.
        QTest::qWait(50);
        QCOMPARE(handled, 1);
        QCOMPARE(m_fx->input->takeEvents(), tap('A'));
    }

    // Senders take turns: each datagram is judged by its own sender's address, against the
    // list as it is when that datagram arrives.
    void eachDatagramIsJudgedByItsSender() {
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        send({"K,a"});
        send({"K,b"}, &other);
        send({"K,c"});
        // The list now holds only the second address, so "d" from the first sender is refused and
        // "e" is accepted. With "b" refused earlier, a, c and e are typed.
        m_known = {QStringLiteral("127.0.0.2")};
        send({"K,d"});
        send({"K,e"}, &other);
        QCOMPARE(m_fx->input->takeEvents(), tap('A') + tap('C') + tap('E'));
        // Five datagrams, five questions: an earlier answer for the same address is not reused.
        QCOMPARE(m_asked,
                 QStringList({"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.1", "127.0.0.2"}));
    }

    // The filter's text for the sender, and the notice back to the sender's own port, whatever
    // the socket's address family.
    void addressFamilies_data() {
        QTest::addColumn<QHostAddress>("bound");
        QTest::addColumn<QHostAddress>("client");
        QTest::addColumn<QString>("text");
        const QHostAddress v4(QStringLiteral("127.0.0.1"));
        const QHostAddress v6(QStringLiteral("::1"));
        QTest::newRow("IPv4") << v4 << v4 << "127.0.0.1";
        QTest::newRow("IPv6") << v6 << v6 << "::1";
        // Such a socket sees IPv4 senders as IPv6-mapped addresses, but the filter must still get
        // the plain dotted form, or a known device would not be recognised.
        QTest::newRow("IPv4 into a dual-stack socket")
            << QHostAddress(QHostAddress::Any) << v4 << "127.0.0.1";
    }

    void addressFamilies() {
        QFETCH(QHostAddress, bound);
        QFETCH(QHostAddress, client);
        QFETCH(QString, text);
        QUdpSocket availability;
        // A trial bind on the client's address; a machine without IPv6 skips the row instead of
        // failing it.
        if (!availability.bind(client, 0)) QSKIP("this address family is not available here");
        startChannel(bound, text);
        m_client = std::make_unique<QUdpSocket>();
        QVERIFY(m_client->bind(client, 0));
        m_fx->probe->immediate = true;
        QElapsedTimer clock;
        clock.start();
        // The destination is the client's own address, because the bound address may be the
        // wildcard, which names no host to send to.
        send({"CL"}, m_client.get(), client);
        const QList<Notice> received = receive(clock, 100);
        QCOMPARE(received.size(), 2);
        QCOMPARE(received.first().payload, QByteArray("KEYBOARD_SHOW"));
        QCOMPARE(received.first().fromPort, m_serverPort);
        // One question for two notices: the filter judges the incoming datagram and is not asked
        // again for the delayed answer.
        QCOMPARE(m_asked, QStringList({text}));
    }
};

QTEST_GUILESS_MAIN(DatagramChannelTest)
#include "tst_datagram_channel.moc"
