// The "/mouse" handler: action table, replies, the click report and the known-sender rule.

#include "remote/mouse_controller.h"
#include "remote/mouse_http_handler.h"
#include "remote/remote_control.h"
#include "support/remote_fakes.h"

#include <QElapsedTimer>
#include <QTest>

using namespace beamlet;
using beamlet::test::RemoteFixture;

using beamlet::test::chord;
using beamlet::test::keys;
using beamlet::test::media;
using beamlet::test::tap;

namespace {

// Hands the whole body over as one chunk and then ends the stream with nullopt. An empty
// QByteArray still comes out as one empty chunk first, so the "empty body" row reaches the handler
// as a body without bytes, not as a missing body.
class OneChunkBody : public http::BodySource {
public:
    explicit OneChunkBody(QByteArray body) : m_body(std::move(body)) {}
    QCoro::Task<std::optional<QByteArray>> next() override {
        if (m_done) co_return std::nullopt;
        m_done = true;
        co_return m_body;
    }

private:
    QByteArray m_body;
    bool m_done = false;
};

}  // namespace

class MouseHttpHandlerTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_mc so that it is destroyed after it: members go in reverse order, and the
    // controller comes from this fixture.
    std::unique_ptr<RemoteFixture> m_fx;
    std::unique_ptr<MouseController> m_mc;
    // The addresses the filter accepts. The lambda in post() looks here when the handler asks, not
    // when the handler is made.
    QStringList m_known;

    // Builds a new handler around the current m_mc for each request. The default sender is the
    // address init() puts into m_known, so a test that names no sender counts as a known one.
    http::Response post(const QByteArray& body, const QString& from = QStringLiteral("192.0.2.7"),
                        const QByteArray& contentType = {}) {
        const http::Handler handler = makeMouseHandler(
            m_mc.get(), [this](const QString& address) { return m_known.contains(address); });
        return post(handler, body, from, contentType);
    }

    // Runs the handler to its end before returning. The request keeps a bare pointer to source,
    // and both are locals here; blocking in waitFor is what keeps them alive for as long as the
    // coroutine reads them.
    static http::Response post(const http::Handler& handler, const QByteArray& body,
                               const QString& from = QStringLiteral("192.0.2.7"),
                               const QByteArray& contentType = {}) {
        OneChunkBody source(body);
        http::Request request;
        request.method = "POST";
        request.target = request.path = "/mouse";
        request.remoteAddress = from;
        // Without a content type the header is left out altogether rather than sent empty, so most
        // tests cover a request that declares no charset.
        if (!contentType.isEmpty()) request.headers.add("content-type", contentType);
        request.body = &source;
        return QCoro::waitFor(handler(request));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the events, brightness or screen state of the one before it.
    void init() {
        m_fx = std::make_unique<RemoteFixture>();
        m_mc = m_fx->makeController();
        m_known = {QStringLiteral("192.0.2.7")};
    }

    // The fixture is replaced only in the next init(). Dropping the controller here keeps it from
    // outliving the fixture it was made from.
    void cleanup() { m_mc.reset(); }

    // The events column is the complete recorded sequence in order, so an extra event fails a row
    // just as a missing one does. The brightness column is the level after the request; a new
    // controller stands at 50, which is why rows that leave it alone expect 50.
    void actions_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("brightness");
        // For actions without arguments that leave the brightness at 50. The name is pasted into
        // the JSON unescaped, so it must not contain quotes or backslashes.
        const auto ok = [](const char* name, const QByteArray& action, QStringList events) {
            QTest::newRow(name) << QByteArray("{\"action\":\"" + action + "\"}") << 200
                                << QByteArray("OK") << events << 50;
        };
        ok("right_click", "right_click", {"mouse 8 0 0", "mouse 16 0 0"});
        ok("f11", "f11", tap(122));
        ok("esc", "esc", tap(27));
        ok("f5", "f5", tap(116));
        ok("alt_f4", "alt_f4", chord(18, 115));
        ok("close", "close", chord(18, 115));
        // Expects the same event as screen_off, because with a new controller the screen counts as
        // on and the first toggle switches it off.
        ok("screen_toggle", "screen_toggle", {"power 2"});
        ok("screen_off", "screen_off", {"power 2"});
        // Besides the power event the pointer is nudged by 1 and then by -1, which adds up to no
        // movement.
        ok("screen_on", "screen_on", {"power -1", "mouse 1 1 0", "mouse 1 -1 0"});
        ok("arrow_up", "arrow_up", tap(38));
        ok("up", "up", tap(38));
        ok("arrow_down", "arrow_down", tap(40));
        ok("down", "down", tap(40));
        ok("arrow_left", "arrow_left", tap(37));
        ok("left", "left", tap(37));
        ok("arrow_right", "arrow_right", tap(39));
        ok("right", "right", tap(39));
        // Upper-case spellings have rows of their own because names are matched by case: "move"
        // acts, while "Move" further down does nothing.
        ok("media_next", "media_next", media(176));
        ok("MEDIA_NEXT", "MEDIA_NEXT", media(176));
        ok("media_prev", "media_prev", media(177));
        ok("MEDIA_PREV", "MEDIA_PREV", media(177));
        ok("volume_up", "volume_up", media(175));
        ok("vol_up", "vol_up", media(175));
        ok("VOL_UP", "VOL_UP", media(175));
        ok("volume_down", "volume_down", media(174));
        ok("vol_down", "vol_down", media(174));
        ok("VOL_DOWN", "VOL_DOWN", media(174));
        ok("mute", "mute", media(173));
        ok("MUTE", "MUTE", media(173));
        ok("volume_mute", "volume_mute", media(173));
        ok("media_play", "media_play", media(179));
        ok("play", "play", media(179));
        ok("MEDIA_PLAY", "MEDIA_PLAY", media(179));
        ok("taskview", "taskview", chord(91, 9));
        ok("TASKVIEW", "TASKVIEW", chord(91, 9));
        ok("minimize", "minimize", chord(91, 68));
        ok("MIN", "MIN", chord(91, 68));
        // The second half repeats the codes of the first in reverse order, with 2 in place of 0:
        // 162, 91, 37 and then 37, 91, 162. The order is part of the expectation.
        ok("desktop_left", "desktop_left",
           keys({{162, 0}, {91, 0}, {37, 0}, {37, 2}, {91, 2}, {162, 2}}));
        ok("DESKTOP_RIGHT", "DESKTOP_RIGHT",
           keys({{162, 0}, {91, 0}, {39, 0}, {39, 2}, {91, 2}, {162, 2}}));
        ok("print", "print", chord(17, 80));
        ok("PRINT", "PRINT", chord(17, 80));
        for (const char* name : {"copy", "COPY", "ctrl_c", "CTRL_C"}) ok(name, name, chord(17, 67));
        for (const char* name : {"paste", "PASTE", "ctrl_v", "CTRL_V"})
            ok(name, name, chord(17, 86));
        for (const char* name : {"select_all", "SELECT_ALL", "ctrl_a", "CTRL_A"})
            ok(name, name, chord(17, 65));
        // Names this route does not know: 200 "OK", nothing happens.
        ok("capital M", "Move", {});
        ok("datagram-only S", "S", {});
        ok("datagram-only LDOWN", "LDOWN", {});
        // A missing action and one of the wrong type are treated like an unknown name, with 200
        // and no event. The 500 replies are for bodies that are no JSON object and for bad
        // arguments of a known action.
        QTest::newRow("no action")
            << QByteArray("{}") << 200 << QByteArray("OK") << QStringList() << 50;
        QTest::newRow("action not a string")
            << QByteArray("{\"action\":7}") << 200 << QByteArray("OK") << QStringList() << 50;

        QTest::newRow("move") << QByteArray(R"({"action":"move","dx":10,"dy":-5})") << 200
                              << QByteArray("OK") << QStringList{"setpos 132 84"} << 50;
        // A move needs both dx and dy as numbers. If one is missing or is text, the request fails
        // before the pointer is touched, so no half-finished move is recorded.
        QTest::newRow("move without dy") << QByteArray(R"({"action":"move","dx":10})") << 500
                                         << QByteArray("Error") << QStringList() << 50;
        QTest::newRow("move with text dx") << QByteArray(R"({"action":"move","dx":"1","dy":1})")
                                           << 500 << QByteArray("Error") << QStringList() << 50;

        // An absent value and an explicit null both mean 80. Text is not replaced by that default:
        // the "with text" row expects 500 and an unchanged 50.
        QTest::newRow("brightness_set default") << QByteArray(R"({"action":"brightness_set"})")
                                                << 200 << QByteArray("OK") << QStringList() << 80;
        QTest::newRow("brightness_set null")
            << QByteArray(R"({"action":"brightness_set","value":null})") << 200 << QByteArray("OK")
            << QStringList() << 80;
        // The fraction is cut off, not rounded: 55.9 gives 55, where rounding would give 56.
        QTest::newRow("brightness_set truncates")
            << QByteArray(R"({"action":"brightness_set","value":55.9})") << 200 << QByteArray("OK")
            << QStringList() << 55;
        QTest::newRow("brightness_set clamps")
            << QByteArray(R"({"action":"brightness_set","value":150})") << 200 << QByteArray("OK")
            << QStringList() << 100;
        // -1e300 fits no integer type, and converting such a double to one is undefined in C++.
        // The expected 0 therefore calls for limiting the value before it is converted.
        QTest::newRow("brightness_set huge")
            << QByteArray(R"({"action":"brightness_set","value":-1e300})") << 200
            << QByteArray("OK") << QStringList() << 0;
        QTest::newRow("brightness_set with text")
            << QByteArray(R"({"action":"brightness_set","value":"50"})") << 500
            << QByteArray("Error") << QStringList() << 50;
        // One step is 10, counted from the starting 50: up gives 60, down gives 40.
        QTest::newRow("brightness_up") << QByteArray(R"({"action":"brightness_up"})") << 200
                                       << QByteArray("OK") << QStringList() << 60;
        QTest::newRow("brightness_down") << QByteArray(R"({"action":"brightness_down"})") << 200
                                         << QByteArray("OK") << QStringList() << 40;

        // The top level must be an object. This array holds a valid action, yet it is refused and
        // no key is tapped.
        QTest::newRow("array") << QByteArray(R"([{"action":"esc"}])") << 500 << QByteArray("Error")
                               << QStringList() << 50;
        QTest::newRow("not JSON") << QByteArray("action=esc") << 500 << QByteArray("Error")
                                  << QStringList() << 50;
        QTest::newRow("empty body")
            << QByteArray() << 500 << QByteArray("Error") << QStringList() << 50;
    }

    void actions() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, events);
        QFETCH(int, brightness);
        const http::Response response = post(body);
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, reply);
        QCOMPARE(m_fx->input->takeEvents(), events);
        // Brightness is read from the controller since it leaves no trace in the event list; the
        // brightness rows expect that list to be empty.
        QCOMPARE(m_mc->currentBrightness(), brightness);
    }

    // The byte df is ß in Latin-1, but in UTF-8 it would have to be followed by a continuation
    // byte, which "e" is not, so the declared charset has to be used. The literal is split after
    // \xdf because a hex escape takes in all hex digits that follow, and "en" would lend it its
    // "e".
    void bodyInTheDeclaredCharset() {
        // "Schließen" is no action: the point is that a Latin-1 body decodes and answers 200.
        const http::Response response = post(
            "{\"action\":\"esc\",\"note\":\"Schlie\xdf"
            "en\"}",
            QStringLiteral("192.0.2.7"), "application/json; charset=ISO-8859-1");
        QCOMPARE(response.status, 200);
        QCOMPARE(m_fx->input->takeEvents(), tap(27));
    }

    void clickReportsTheTextField_data() {
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("text field")
            << true << false << false << QByteArray(R"({"status":"OK","text_input":true})");
        QTest::newRow("only the host sees it")
            << false << true << false << QByteArray(R"({"status":"OK","text_input":true})");
        QTest::newRow("no text field")
            << false << false << false << QByteArray(R"({"status":"OK","text_input":false})");
        // Both sources would say yes here, so the false in the reply can come only from the
        // failure. A failed check costs the click neither its 200 nor its JSON reply.
        QTest::newRow("the check fails")
            << true << true << true << QByteArray(R"({"status":"OK","text_input":false})");
    }

    void clickReportsTheTextField() {
        QFETCH(bool, immediate);
        QFETCH(bool, host);
        QFETCH(bool, throws);
        QFETCH(QByteArray, reply);
        m_fx->probe->immediate = immediate;
        m_fx->probe->host = host;
        m_fx->probe->throws = throws;
        QElapsedTimer clock;
        clock.start();
        const http::Response response = post(R"({"action":"click"})");
        // The reply must not come sooner than 64 ms after the request. Only a lower bound is
        // checked, so a slow machine does not fail the test; the measured time is printed if it
        // does fail.
        QVERIFY2(clock.elapsed() >= 64, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(response.body, reply);
        // The click itself is the same in all rows, whatever the text field check answers or
        // throws.
        QCOMPARE(m_fx->input->takeEvents(), QStringList({"mouse 2 0 0", "mouse 4 0 0"}));
    }

    // The controller already exists when the input becomes unavailable, so the failure shows up
    // while the click is carried out. The reply is then the plain "Error" and not the click's
    // JSON.
    void unavailableInputAnswersError() {
        m_fx->input->setUnavailable(true);
        const http::Response response = post(R"({"action":"click"})");
        QCOMPARE(response.status, 500);
        QCOMPARE(response.body, QByteArray("Error"));
    }

    void unknownSendersAreForbidden_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("another address") << "192.0.2.8";
        // An empty address is not in m_known either, so a sender that cannot be identified is
        // refused like a stranger.
        QTest::newRow("unknown peer address") << "";
    }

    // screen_off suits this test because it leaves two traces when obeyed, a power event and the
    // screen-off state. Both have to be absent after the 403.
    void unknownSendersAreForbidden() {
        QFETCH(QString, from);
        const http::Response response = post(R"({"action":"screen_off"})", from);
        QCOMPARE(response.status, 403);
        QCOMPARE(response.body, QByteArray("Forbidden"));
        QVERIFY(m_fx->input->events().isEmpty());
        QVERIFY(!m_mc->isScreenOff());
    }

    // The route table may outlive the remote control it was given; from then on nobody is
    // obeyed, whatever the filter says, and nothing is touched.
    void handlerOutlivingItsRemoteControlRefusesEveryone() {
        // Removes the fixture's own controller first, so that RemoteControl is the sole user of
        // the parts it is given.
        m_mc.reset();
        bool asked = false;
        // The filter's "asked = true" is an assignment whose value is also the answer: it lets
        // everybody in and records that it was consulted.
        auto remote = std::make_unique<RemoteControl>(
            [&asked](const QString&) { return asked = true; }, m_fx->parts);
        const http::Handler handler = remote->mouseHandler();
        // Shows that the handler works while its remote control lives. Without this, the refusal
        // below would prove nothing about the lifetime; taking the events also empties the list
        // for the last check.
        QCOMPARE(post(handler, R"({"action":"esc"})").status, 200);
        QCOMPARE(m_fx->input->takeEvents(), tap(27));
        // Cleared so that a true value later can stem only from the second request.
        asked = false;

        remote.reset();
        const http::Response response = post(handler, R"({"action":"esc"})");
        QCOMPARE(response.status, 403);
        QCOMPARE(response.body, QByteArray("Forbidden"));
        // The refusal must come before the filter is called, since the filter would have said yes.
        QVERIFY(!asked);
        QVERIFY(m_fx->input->events().isEmpty());
    }

    // Default-made hooks still supply a callable handler, which answers 403 by itself, so the
    // route needs no special case when there is no remote control.
    void withoutRemoteControlEveryoneIsForbidden() {
        const http::Response response =
            post(RemoteControlHooks().mouseHandler(), R"({"action":"esc"})");
        QCOMPARE(response.status, 403);
        QCOMPARE(response.body, QByteArray("Forbidden"));
        QVERIFY(m_fx->input->events().isEmpty());
    }
};

// Runs with a QCoreApplication, which gives waitFor its event loop without needing a display. The
// moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(MouseHttpHandlerTest)
#include "tst_mouse_http_handler.moc"
