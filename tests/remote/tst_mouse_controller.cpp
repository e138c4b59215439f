// The controller's input sequences, read back from the recording backend.

#include "remote/mouse_controller.h"
#include "remote/recording_input_backend.h"
#include "support/remote_fakes.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

using namespace beamlet;

using Op = std::function<void(MouseController&)>;
// Qt Test columns carry their values as QVariant, so the callable type is registered with the
// meta-type system; the macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(Op)

namespace {

// The chord is captured by value, because the returned callable is stored in a table row and runs
// long after this call has ended.
Op pressing(beamlet::KeyChord chord) {
    return [chord](beamlet::MouseController& controller) { controller.pressChord(chord); };
}

}  // namespace

using beamlet::test::keys;
using beamlet::test::media;
using beamlet::test::tap;
using namespace std::chrono_literals;

namespace {
// Shorter than the program's, so that the tests waiting for a release wait less.
constexpr std::chrono::milliseconds kZoomRelease = 150ms;
constexpr std::chrono::milliseconds kSwitchRelease = 150ms;

// Qt's waits and stopwatches count in plain integers. Fractions of an interval are cut by chrono
// before they get here: 150ms * 3 / 4 arrives as 112.
qint64 ms(std::chrono::milliseconds duration) {
    return duration.count();
}
}  // namespace

// Drives one controller against a recording backend and compares the exact list of events it sent.
// Entries read "key code flag", where flag 0 presses and 2 releases, or "mouse flags" followed by
// two values. The timed tests depend on a running event loop, so they wait with QTest::qWait or
// QTRY_VERIFY rather than by sleeping.
class MouseControllerTest : public QObject {
    Q_OBJECT

private:
    // Shared with the fixture, which is local to init(); this handle keeps the recorder reachable
    // for the rest of the test.
    std::shared_ptr<RecordingInputBackend> m_input;
    std::unique_ptr<MouseController> m_mc;

    // Reading also empties the record, so a test can call this once to discard its setup events
    // and again to see only what followed.
    QStringList take() { return m_input->takeEvents(); }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every data row, so held keys,
    // remainders and the recorded volume never leak between rows. The timings have to be set
    // before makeController() builds the controller from the fixture.
    void init() {
        test::RemoteFixture fixture;
        fixture.parts.timings.zoomRelease = kZoomRelease;
        fixture.parts.timings.switchRelease = kSwitchRelease;
        m_input = fixture.input;
        m_mc = fixture.makeController();
    }

    void cleanup() { m_mc.reset(); }

    // Chords press their modifiers first and release in reverse order, so the main key goes down
    // and up while the modifiers are held. The rows compare whole lists, so an extra, missing or
    // reordered event fails.
    void fixedSequences_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, Op op, QStringList expected) {
            QTest::newRow(name) << op << expected;
        };
        row("copy", pressing(KeyChord::Copy), keys({{17, 0}, {67, 0}, {67, 2}, {17, 2}}));
        row("paste", pressing(KeyChord::Paste), keys({{17, 0}, {86, 0}, {86, 2}, {17, 2}}));
        row("selectAll", pressing(KeyChord::SelectAll), keys({{17, 0}, {65, 0}, {65, 2}, {17, 2}}));
        row("printDoc", pressing(KeyChord::Print), keys({{17, 0}, {80, 0}, {80, 2}, {17, 2}}));
        row("altF4", pressing(KeyChord::CloseWindow), keys({{18, 0}, {115, 0}, {115, 2}, {18, 2}}));
        row("escape", pressing(KeyChord::Escape), tap(27));
        row("f5", pressing(KeyChord::Refresh), tap(116));
        row("f11", pressing(KeyChord::FullScreen), tap(122));
        row("arrowUp", pressing(KeyChord::ArrowUp), tap(38));
        row("arrowDown", pressing(KeyChord::ArrowDown), tap(40));
        row("prevSlide", pressing(KeyChord::PreviousSlide), tap(37));
        row("nextSlide", pressing(KeyChord::NextSlide), tap(39));
        row("taskView", pressing(KeyChord::TaskView), keys({{91, 0}, {9, 0}, {9, 2}, {91, 2}}));
        row("minimizeAll", pressing(KeyChord::ShowDesktop),
            keys({{91, 0}, {68, 0}, {68, 2}, {91, 2}}));
        // The two desktop chords hold two modifiers, and the first is key 162 rather than the 17
        // used by copy and paste.
        row("desktopLeft", pressing(KeyChord::DesktopLeft),
            keys({{162, 0}, {91, 0}, {37, 0}, {37, 2}, {91, 2}, {162, 2}}));
        row("desktopRight", pressing(KeyChord::DesktopRight),
            keys({{162, 0}, {91, 0}, {39, 0}, {39, 2}, {91, 2}, {162, 2}}));
        row("mediaPlayPause", &MouseController::mediaPlayPause, media(179));
        row("mediaNextTrack", &MouseController::mediaNextTrack, media(176));
        row("mediaPrevTrack", &MouseController::mediaPrevTrack, media(177));
        row("mute", &MouseController::mute, media(173));
        row("volumeUp", &MouseController::volumeUp, media(175));
        row("volumeDown", &MouseController::volumeDown, media(174));
        row("click", &MouseController::click, {"mouse 2 0 0", "mouse 4 0 0"});
        row("rightClick", &MouseController::rightClick, {"mouse 8 0 0", "mouse 16 0 0"});
        row("leftDown", &MouseController::leftDown, {"mouse 2 0 0"});
        row("leftUp", &MouseController::leftUp, {"mouse 4 0 0"});
        row("rightDown", &MouseController::rightDown, {"mouse 8 0 0"});
        row("rightUp", &MouseController::rightUp, {"mouse 16 0 0"});
        row("turnScreenOff", &MouseController::turnScreenOff, {"power 2"});
        // After the power event the pointer is nudged one unit and straight back, which leaves it
        // where it was.
        row("turnScreenOn", &MouseController::turnScreenOn,
            {"power -1", "mouse 1 1 0", "mouse 1 -1 0"});
        // Nothing is held on a fresh controller, so no release may be sent for a key that was
        // never pressed. The next row asks the same of endZoom.
        row("releaseHoldKeys with nothing held", &MouseController::releaseHoldKeys, {});
        row("endZoom outside a gesture", &MouseController::endZoom, {});
    }

    void fixedSequences() {
        QFETCH(Op, op);
        QFETCH(QStringList, expected);
        op(*m_mc);
        QCOMPARE(take(), expected);
    }

    // Only the exact texts BACKSPACE and ENTER act as single keys. A different case or one extra
    // character makes the text ordinary typing.
    void typeChar_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // A character without a key comes out as key 255 under Shift, Ctrl and Alt. That is how a
        // scan value of 0xFFFF splits: low byte 255, and the three modifier bits set.
        const QStringList unknown =
            keys({{16, 0}, {17, 0}, {18, 0}, {255, 0}, {255, 2}, {18, 2}, {17, 2}, {16, 2}});
        QTest::newRow("lower case") << "a" << tap(65);
        QTest::newRow("upper case needs shift")
            << "A" << keys({{16, 0}, {65, 0}, {65, 2}, {16, 2}});
        QTest::newRow("shifted digit row")
            << "1!" << tap(49) + keys({{16, 0}, {49, 0}, {49, 2}, {16, 2}});
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("BACKSPACE") << "BACKSPACE" << tap(8);
        QTest::newRow("ENTER") << "ENTER" << tap(13);
        QStringList letters;
        // Letter keys carry the code of the upper-case letter: 'b' gives 98 - 97 + 65 = 66. The
        // QByteArray matters, since looping over the bare literal would also visit its terminating
        // zero.
        for (const char c : QByteArray("backspace")) letters << tap(c - 'a' + 'A');
        QTest::newRow("backspace in lower case is typed") << "backspace" << letters;
        // Shift is pressed and released around each capital instead of being held across the word;
        // the trailing space is a plain tap of 32.
        QTest::newRow("ENTER with a space is typed")
            << "ENTER "
            << keys({{16, 0}, {69, 0}, {69, 2}, {16, 2}, {16, 0}, {78, 0}, {78, 2}, {16, 2},
                     {16, 0}, {84, 0}, {84, 2}, {16, 2}, {16, 0}, {69, 0}, {69, 2}, {16, 2},
                     {16, 0}, {82, 0}, {82, 2}, {16, 2}, {32, 0}, {32, 2}});
        QTest::newRow("no key on the layout") << QStringLiteral("€") << unknown;
        // QString holds UTF-16, and each half of the pair is looked up on its own, so the unknown
        // sequence appears twice.
        QTest::newRow("surrogate pair is two code units")
            << QStringLiteral("😀") << unknown + unknown;
    }

    void typeChar() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        m_mc->typeChar(text);
        QCOMPARE(take(), expected);
    }

    // One command types a bounded text; the rest is dropped, never half a surrogate pair.
    void longTextIsCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("taps");
        QTest::newRow("a datagram's worth") << QString(65505, QLatin1Char('a')) << 4096;
        // The limit of 4096 code units would fall between the two halves of the emoji. The cut
        // moves back to 4095, and the "bc" behind it is dropped too rather than moved up.
        QTest::newRow("pair across the limit")
            << QString(4095, QLatin1Char('a')) + QStringLiteral("😀") + QStringLiteral("bc") << 4095;
    }

    void longTextIsCut() {
        QFETCH(QString, text);
        QFETCH(int, taps);
        m_mc->typeChar(text);
        const QStringList events = take();
        QCOMPARE(events.size(), 2 * taps);
        // Each 'a' is one press and one release, so 4096 taps make 8192 events. The last two being
        // a tap of 65 shows that nothing from the dropped tail got through.
        QCOMPARE(events.mid(events.size() - 2), tap(65));
    }

    void typeCharPressesEveryModifierTheLayoutAsksFor() {
        // The low byte 0x51 is key 81 and the high byte holds the modifier bits: 0x06 is 2 for
        // Ctrl plus 4 for Alt, with the Shift bit 1 clear.
        m_input->setKeyScan(u'@', 0x0651);  // AltGr+Q: Ctrl and Alt, as on a German layout
        m_mc->typeChar(QStringLiteral("@"));
        QCOMPARE(take(), keys({{17, 0}, {18, 0}, {81, 0}, {81, 2}, {18, 2}, {17, 2}}));
    }

    // Not all input clears the flag: a button press alone and a scroll leave it set, while typing
    // an empty text clears it although no key is sent.
    void inputWakesTheScreenFlag_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("clears");
        QTest::newRow("moveBy") << Op([](MouseController& c) { c.moveBy(1, 0); }) << true;
        QTest::newRow("click") << Op(&MouseController::click) << true;
        QTest::newRow("rightClick") << Op(&MouseController::rightClick) << true;
        QTest::newRow("typeChar empty") << Op([](MouseController& c) { c.typeChar({}); }) << true;
        QTest::newRow("leftDown") << Op(&MouseController::leftDown) << false;
        QTest::newRow("scroll") << Op([](MouseController& c) { c.scroll(1); }) << false;
        // The move is rejected before it touches the flag, even though its y value is finite.
        QTest::newRow("moveBy NaN is ignored")
            << Op([](MouseController& c) { c.moveBy(std::nan(""), 1); }) << false;
    }

    void inputWakesTheScreenFlag() {
        QFETCH(Op, op);
        QFETCH(bool, clears);
        m_mc->turnScreenOff();
        op(*m_mc);
        QCOMPARE(m_mc->isScreenOff(), !clears);
    }

    void toggleScreenSleep() {
        // The return value is the new state, true meaning the screen is now off.
        QCOMPARE(m_mc->toggleScreenSleep(), true);
        QCOMPARE(m_mc->toggleScreenSleep(), false);
        QCOMPARE(take(), QStringList({"power 2", "power -1", "mouse 1 1 0", "mouse 1 -1 0"}));
        // A pointer move in between counts as waking: the next toggle switches off again.
        m_mc->turnScreenOff();
        m_mc->moveBy(1, 1);
        take();
        QCOMPARE(m_mc->toggleScreenSleep(), true);
        QCOMPARE(take(), QStringList{"power 2"});
    }

    void moveBy_data() {
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<int>("events");
        // The pointer starts at (100, 100) and the gain is 3.2, so 10 becomes +32 and -5 becomes
        // -16.
        QTest::newRow("gain 3.2") << QList<QPointF>{{10, -5}} << QPoint(132, 84) << 1;
        // Each step is 0.32 pixels, too little to move alone. Ten add up to 3.2, so the pointer
        // ends 3 further on with 0.2 carried. An event is sent for each step, even one that leaves
        // the pointer in place.
        QTest::newRow("slow motion is carried, not lost")
            << QList<QPointF>(10, QPointF(0.1, 0)) << QPoint(103, 100) << 10;
        // Both steps scale to half a pixel, and it is the target position that is rounded, not the
        // step: 100.5 goes to 101 and 99.5 goes to 100. Rounding the step alone would put y at 99.
        QTest::newRow("halves round away from zero")
            << QList<QPointF>{{0.15625, -0.15625}} << QPoint(101, 100) << 1;
        // One bad coordinate drops the whole move, so the 1 beside the NaN does not shift y. Only
        // the last pair counts, 3.2 pixels giving 103.
        QTest::newRow("non-finite is ignored")
            << QList<QPointF>{{std::nan(""), 1}, {1, INFINITY}, {-INFINITY, 0}, {1, 0}}
            << QPoint(103, 100) << 1;
        // The target is clamped to the 32-bit range. The part cut off must not stay in the
        // remainder, or later moves would be swamped by it.
        QTest::newRow("overflow stays at the edge and the remainder stays usable")
            << QList<QPointF>{{1e300, 0}, {-1e300, 0}, {-1e300, 0}}
            << QPoint(std::numeric_limits<std::int32_t>::min(), 100) << 3;
    }

    void moveBy() {
        QFETCH(QList<QPointF>, moves);
        QFETCH(QPoint, end);
        QFETCH(int, events);
        for (const QPointF& m : moves) m_mc->moveBy(m.x(), m.y());
        QCOMPARE(QPoint(m_input->cursor().x, m_input->cursor().y), end);
        QCOMPARE(take().size(), events);
        QVERIFY(std::abs(m_mc->moveRemainderX()) <= 1.0);
        QVERIFY(std::abs(m_mc->moveRemainderY()) <= 1.0);
    }

    // With no position to start from, the move counts from (0, 0): 10 * 3.2 = 32 on both axes,
    // where a successful read would have given 132.
    void moveByFromAFailedCursorReadStartsAtTheOrigin() {
        m_input->setCursorReadFails(true);
        m_mc->moveBy(10, 10);
        QCOMPARE(take(), QStringList{"setpos 32 32"});
    }

    void wheel_data() {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("remainder");
        // Vertical gain is 6 and fractions are truncated. The first 0.1 gives 0.6 and sends
        // nothing, where rounding would send 1; the second makes 1.2, sending 1 and keeping 0.2.
        QTest::newRow("small steps add up")
            << false << QList<double>{0.1, 0.1} << QStringList{"mouse 2048 0 1"} << 0.2;
        QTest::newRow("negative whole")
            << false << QList<double>{-3.5} << QStringList{"mouse 2048 0 -21"} << 0.0;
        QTest::newRow("one notch down")
            << false << QList<double>{-20} << QStringList{"mouse 2048 0 -120"} << 0.0;
        // The first 0.5 gives 2.5, sending 2 and keeping 0.5; the second reaches exactly 3.
        QTest::newRow("horizontal gain 5")
            << true << QList<double>{0.5, 0.5} << QStringList{"mouse 4096 0 2", "mouse 4096 0 3"}
            << 0.0;
        // The 0.6 left by the first step has to survive the NaN and the infinity, since only then
        // does the last 0.1 reach 1.2.
        QTest::newRow("non-finite leaves the remainder usable")
            << false << QList<double>{0.1, std::nan(""), INFINITY, 0.1}
            << QStringList{"mouse 2048 0 1"} << 0.2;
        // The excess above the 32-bit maximum is discarded, so the remainder is 0 and the next
        // scroll starts afresh.
        QTest::newRow("huge amounts are capped")
            << false << QList<double>{1e300} << QStringList{"mouse 2048 0 2147483647"} << 0.0;
    }

    void wheel() {
        QFETCH(bool, horizontal);
        QFETCH(QList<double>, amounts);
        QFETCH(QStringList, expected);
        QFETCH(double, remainder);
        for (double a : amounts) horizontal ? m_mc->scrollHorizontal(a) : m_mc->scroll(a);
        QCOMPARE(take(), expected);
        const double left = horizontal ? m_mc->hScrollRemainder() : m_mc->scrollRemainder();
        // Products such as 0.1 * 6 are not exact in binary, so the remainder is compared with a
        // tolerance.
        QVERIFY2(std::abs(left - remainder) < 1e-9, qPrintable(QString::number(left)));
    }

    void zoomHoldsCtrlUntilTheGestureRests() {
        m_mc->zoom(0);
        QVERIFY(take().isEmpty());
        QVERIFY(!m_mc->zoomCtrlHeld());

        // Zoom gain is 240, so 0.5 makes 120 wheel units. Ctrl goes down before the wheel event
        // and stays down.
        m_mc->zoom(0.5);
        QCOMPARE(take(), QStringList({"key 162 0", "mouse 2048 0 120"}));
        QTest::qWait(ms(kZoomRelease / 2));
        m_mc->zoom(0.001);  // 0.24 units: restarts the timer, sends no wheel
        m_mc->zoom(std::nan(""));
        QElapsedTimer sinceLastStep;
        // Started after the small step, about 75 ms into the first interval. Had that step not
        // restarted the timer, the release would come roughly 75 ms from here instead of 150.
        sinceLastStep.start();
        QVERIFY(take().isEmpty());
        QTRY_VERIFY(!m_mc->zoomCtrlHeld());
        // The 5 ms of slack covers the stopwatch starting slightly later than the release timer.
        QVERIFY2(sinceLastStep.elapsed() >= ms(kZoomRelease) - 5,
                 qPrintable(QString::number(sinceLastStep.elapsed())));
        QCOMPARE(take(), QStringList{"key 162 2"});
        // The 0.24 units left by the small step are dropped with the release, so they cannot leak
        // into the next gesture.
        QCOMPARE(m_mc->zoomRemainder(), 0.0);
    }

    void zoomZeroDoesNotExtendTheGesture() {
        m_mc->zoom(1);
        QTest::qWait(ms(kZoomRelease / 2));
        m_mc->zoom(0);
        // Due at 1 interval; a restarted timer would hold Ctrl until 1.5 intervals.
        QTest::qWait(ms(kZoomRelease * 3 / 4));
        // Checked once, without retrying: 75 + 112 = 187 ms have passed, beyond the due time of
        // 150 but short of the 225 a restarted timer would need. A retrying check would wait that
        // out and pass anyway.
        QVERIFY(!m_mc->zoomCtrlHeld());
        QCOMPARE(take(), QStringList({"key 162 0", "mouse 2048 0 240", "key 162 2"}));
    }

    void endZoomReleasesAtOnce() {
        // -1.001 * 240 = -240.24, so -240 is sent and -0.24 remains, which endZoom has to clear.
        m_mc->zoom(-1.001);
        m_mc->endZoom();
        QCOMPARE(take(), QStringList({"key 162 0", "mouse 2048 0 -240", "key 162 2"}));
        QCOMPARE(m_mc->zoomRemainder(), 0.0);
    }

    void switchHoldsItsModifier_data() {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("altTab") << false;
        QTest::newRow("ctrlTab") << true;
    }

    // Two steps inside one interval share a single press of the modifier. Shift wraps only the
    // reverse step, so it never affects the forward one.
    void switchHoldsItsModifier() {
        QFETCH(bool, ctrl);
        const int modifier = ctrl ? 17 : 18;
        const auto step = [this, ctrl](bool reverse) {
            ctrl ? m_mc->ctrlTab(reverse) : m_mc->altTab(reverse);
        };
        step(false);
        QTest::qWait(ms(kSwitchRelease / 2));
        step(true);
        QElapsedTimer sinceLastStep;
        sinceLastStep.start();
        QCOMPARE(take(), keys({{modifier, 0}, {9, 0}, {9, 2}, {16, 0}, {9, 0}, {9, 2}, {16, 2}}));
        // Both flags are tested so that the same line serves either row; the retry loop also runs
        // the events that the release timer needs.
        QTRY_VERIFY_WITH_TIMEOUT(!m_mc->altHeld() && !m_mc->ctrlHeld(), 3000);
        QVERIFY2(sinceLastStep.elapsed() >= ms(kSwitchRelease) - 5,
                 qPrintable(QString::number(sinceLastStep.elapsed())));
        QCOMPARE(take(), keys({{modifier, 2}}));
    }

    // Both modifiers are held together here, and each needs its own release, 18 before 17.
    void releaseHoldKeysCommitsAtOnceAndCancelsTheTimers() {
        m_mc->altTab();
        m_mc->ctrlTab();
        take();
        m_mc->releaseHoldKeys();
        QCOMPARE(take(), keys({{18, 2}, {17, 2}}));
        // Waits 250 ms, well past the 150 ms interval, so a timer left running would have sent a
        // second release by now.
        QTest::qWait(ms(kSwitchRelease + 100ms));
        QVERIFY(take().isEmpty());
    }

    // One key press stands for two points, so the count is half the distance, with halves rounded
    // away from zero. The level recorded is the clamped request, not the sum of the presses: 41 to
    // 50 sends five presses, worth 10 points, yet records 50.
    void setVolume_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("recorded");
        const auto times = [](int n, int key) {
            QStringList out;
            for (int i = 0; i < n; ++i) out << media(key);
            return out;
        };
        QTest::newRow("same level") << 50 << 50 << QStringList() << 50;
        QTest::newRow("4.5 rounds up to 5") << 41 << 50 << times(5, 175) << 50;
        QTest::newRow("-4.5 rounds away to -5") << 50 << 41 << times(5, 174) << 41;
        QTest::newRow("one point is one press") << 50 << 51 << times(1, 175) << 51;
        // The target is clamped before the presses are counted: 10 down to 0 takes five, not the
        // ten that -10 would ask for.
        QTest::newRow("below zero clamps") << 10 << -10 << times(5, 174) << 0;
        QTest::newRow("above 100 clamps") << 96 << 1000 << times(2, 175) << 100;
    }

    void setVolume() {
        QFETCH(int, from);
        QFETCH(int, level);
        QFETCH(QStringList, expected);
        QFETCH(int, recorded);
        // Brings the controller to a known level first; the presses this takes are thrown away
        // below so that only the second call is compared.
        m_mc->setVolume(from);
        QCOMPARE(m_mc->currentVolume(), from);
        take();
        m_mc->setVolume(level);
        QCOMPARE(take(), expected);
        QCOMPARE(m_mc->currentVolume(), recorded);
    }

    void volumeStepsStayInRange() {
        m_mc->setVolume(99);
        m_mc->volumeUp();
        QCOMPARE(m_mc->currentVolume(), 100);
        take();
        // At 100 the key is still sent although the recorded level cannot rise. Mute likewise
        // leaves that level alone.
        m_mc->volumeUp();
        QCOMPARE(take(), media(175));
        QCOMPARE(m_mc->currentVolume(), 100);
        m_mc->mute();
        QCOMPARE(m_mc->currentVolume(), 100);
        m_mc->setVolume(1);
        m_mc->volumeDown();
        QCOMPARE(m_mc->currentVolume(), 0);
    }

    void unavailableInputThrowsAndSendsNothing() {
        m_input->setUnavailable(true);
        QVERIFY_THROWS_EXCEPTION(InputUnavailable, m_mc->click());
        QVERIFY_THROWS_EXCEPTION(InputUnavailable, m_mc->moveBy(1, 1));
        QVERIFY_THROWS_EXCEPTION(InputUnavailable, m_mc->typeChar("a"));
        // A move of 1 scales to 3.2 and would normally leave a remainder of 0.2. Zero shows that
        // the failed move changed no state before it threw.
        QCOMPARE(m_mc->moveRemainderX(), 0.0);
        m_input->setUnavailable(false);
        QVERIFY(take().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop for the release timers
// without needing a GUI.
QTEST_GUILESS_MAIN(MouseControllerTest)
#include "tst_mouse_controller.moc"
