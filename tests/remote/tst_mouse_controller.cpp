// The controller's input sequences, read back from the recording backend.

#include "remote/mouse_controller.h"
#include "remote/recording_input_backend.h"
#include "support/remote_fakes.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace beamlet;

using Op = std::function<void()>;
Q_DECLARE_METATYPE(Op)

using beamlet::test::keys;
using beamlet::test::media;
using beamlet::test::tap;

class MouseControllerTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<RecordingInputBackend> m_input;

    QStringList take() { return m_input->takeEvents(); }

private Q_SLOTS:
    void init() {
        m_input = std::make_shared<RecordingInputBackend>();
        m_input->setCursor({100, 100});
        MouseController::setBackend(m_input);
        MouseController::resetState();
    }

    void fixedSequences_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, Op op, QStringList expected) {
            QTest::newRow(name) << op << expected;
        };
        row("copy", MouseController::copy, keys({{17, 0}, {67, 0}, {67, 2}, {17, 2}}));
        row("paste", MouseController::paste, keys({{17, 0}, {86, 0}, {86, 2}, {17, 2}}));
        row("selectAll", MouseController::selectAll, keys({{17, 0}, {65, 0}, {65, 2}, {17, 2}}));
        row("printDoc", MouseController::printDoc, keys({{17, 0}, {80, 0}, {80, 2}, {17, 2}}));
        row("altF4", MouseController::altF4, keys({{18, 0}, {115, 0}, {115, 2}, {18, 2}}));
        row("escape", MouseController::escape, tap(27));
        row("f5", MouseController::f5, tap(116));
        row("f11", MouseController::f11, tap(122));
        row("arrowUp", MouseController::arrowUp, tap(38));
        row("arrowDown", MouseController::arrowDown, tap(40));
        row("prevSlide", MouseController::prevSlide, tap(37));
        row("nextSlide", MouseController::nextSlide, tap(39));
        row("taskView", MouseController::taskView, keys({{91, 0}, {9, 0}, {9, 2}, {91, 2}}));
        row("minimizeAll", MouseController::minimizeAll,
            keys({{91, 0}, {68, 0}, {68, 2}, {91, 2}}));
        row("desktopLeft", MouseController::desktopLeft,
            keys({{162, 0}, {91, 0}, {37, 0}, {37, 2}, {91, 2}, {162, 2}}));
        row("desktopRight", MouseController::desktopRight,
            keys({{162, 0}, {91, 0}, {39, 0}, {39, 2}, {91, 2}, {162, 2}}));
        row("mediaPlayPause", MouseController::mediaPlayPause, media(179));
        row("mediaNextTrack", MouseController::mediaNextTrack, media(176));
        row("mediaPrevTrack", MouseController::mediaPrevTrack, media(177));
        row("mute", MouseController::mute, media(173));
        row("volumeUp", MouseController::volumeUp, media(175));
        row("volumeDown", MouseController::volumeDown, media(174));
        row("click", MouseController::click, {"mouse 2 0 0", "mouse 4 0 0"});
        row("rightClick", MouseController::rightClick, {"mouse 8 0 0", "mouse 16 0 0"});
        row("leftDown", MouseController::leftDown, {"mouse 2 0 0"});
        row("leftUp", MouseController::leftUp, {"mouse 4 0 0"});
        row("rightDown", MouseController::rightDown, {"mouse 8 0 0"});
        row("rightUp", MouseController::rightUp, {"mouse 16 0 0"});
        row("turnScreenOff", MouseController::turnScreenOff, {"power 2"});
        row("turnScreenOn", MouseController::turnScreenOn,
            {"power -1", "mouse 1 1 0", "mouse 1 -1 0"});
        row("releaseHoldKeys with nothing held", MouseController::releaseHoldKeys, {});
        row("endZoom outside a gesture", MouseController::endZoom, {});
    }

    void fixedSequences() {
        QFETCH(Op, op);
        QFETCH(QStringList, expected);
        op();
        QCOMPARE(take(), expected);
    }

    void typeChar_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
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
        for (const char c : QByteArray("backspace")) letters << tap(c - 'a' + 'A');
        QTest::newRow("backspace in lower case is typed") << "backspace" << letters;
        QTest::newRow("ENTER with a space is typed")
            << "ENTER "
            << keys({{16, 0}, {69, 0}, {69, 2}, {16, 2}, {16, 0}, {78, 0}, {78, 2}, {16, 2},
                     {16, 0}, {84, 0}, {84, 2}, {16, 2}, {16, 0}, {69, 0}, {69, 2}, {16, 2},
                     {16, 0}, {82, 0}, {82, 2}, {16, 2}, {32, 0}, {32, 2}});
        QTest::newRow("no key on the layout") << QStringLiteral("€") << unknown;
        QTest::newRow("surrogate pair is two code units")
            << QStringLiteral("😀") << unknown + unknown;
    }

    void typeChar() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        MouseController::typeChar(text);
        QCOMPARE(take(), expected);
    }

    void typeCharPressesEveryModifierTheLayoutAsksFor() {
        m_input->setKeyScan(u'@', 0x0651);  // AltGr+Q: Ctrl and Alt, as on a German layout
        MouseController::typeChar(QStringLiteral("@"));
        QCOMPARE(take(), keys({{17, 0}, {18, 0}, {81, 0}, {81, 2}, {18, 2}, {17, 2}}));
    }

    void inputWakesTheScreenFlag_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("clears");
        QTest::newRow("moveBy") << Op([] { MouseController::moveBy(1, 0); }) << true;
        QTest::newRow("click") << Op(MouseController::click) << true;
        QTest::newRow("rightClick") << Op(MouseController::rightClick) << true;
        QTest::newRow("typeChar empty") << Op([] { MouseController::typeChar({}); }) << true;
        QTest::newRow("leftDown") << Op(MouseController::leftDown) << false;
        QTest::newRow("scroll") << Op([] { MouseController::scroll(1); }) << false;
        QTest::newRow("moveBy NaN is ignored")
            << Op([] { MouseController::moveBy(std::nan(""), 1); }) << false;
    }

    void inputWakesTheScreenFlag() {
        QFETCH(Op, op);
        QFETCH(bool, clears);
        MouseController::turnScreenOff();
        op();
        QCOMPARE(MouseController::isScreenOff(), !clears);
    }

    void toggleScreenSleep() {
        QCOMPARE(MouseController::toggleScreenSleep(), true);
        QCOMPARE(MouseController::toggleScreenSleep(), false);
        QCOMPARE(take(), QStringList({"power 2", "power -1", "mouse 1 1 0", "mouse 1 -1 0"}));
        // A pointer move in between counts as waking: the next toggle switches off again.
        MouseController::turnScreenOff();
        MouseController::moveBy(1, 1);
        take();
        QCOMPARE(MouseController::toggleScreenSleep(), true);
        QCOMPARE(take(), QStringList{"power 2"});
    }

    void moveBy_data() {
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<int>("events");
        QTest::newRow("gain 3.2") << QList<QPointF>{{10, -5}} << QPoint(132, 84) << 1;
        QTest::newRow("slow motion is carried, not lost")
            << QList<QPointF>(10, QPointF(0.1, 0)) << QPoint(103, 100) << 10;
        QTest::newRow("halves round away from zero")
            << QList<QPointF>{{0.15625, -0.15625}} << QPoint(101, 100) << 1;
        QTest::newRow("non-finite is ignored")
            << QList<QPointF>{{std::nan(""), 1}, {1, INFINITY}, {-INFINITY, 0}, {1, 0}}
            << QPoint(103, 100) << 1;
        QTest::newRow("overflow stays at the edge and the remainder stays usable")
            << QList<QPointF>{{1e300, 0}, {-1e300, 0}, {-1e300, 0}}
            << QPoint(std::numeric_limits<std::int32_t>::min(), 100) << 3;
    }

    void moveBy() {
        QFETCH(QList<QPointF>, moves);
        QFETCH(QPoint, end);
        QFETCH(int, events);
        for (const QPointF& m : moves) MouseController::moveBy(m.x(), m.y());
        QCOMPARE(QPoint(m_input->cursor().x, m_input->cursor().y), end);
        QCOMPARE(take().size(), events);
        QVERIFY(std::abs(MouseController::moveRemainderX()) <= 1.0);
        QVERIFY(std::abs(MouseController::moveRemainderY()) <= 1.0);
    }

    void moveByFromAFailedCursorReadStartsAtTheOrigin() {
        m_input->setCursorReadFails(true);
        MouseController::moveBy(10, 10);
        QCOMPARE(take(), QStringList{"setpos 32 32"});
    }

    void wheel_data() {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("remainder");
        QTest::newRow("small steps add up")
            << false << QList<double>{0.1, 0.1} << QStringList{"mouse 2048 0 1"} << 0.2;
        QTest::newRow("negative whole")
            << false << QList<double>{-3.5} << QStringList{"mouse 2048 0 -21"} << 0.0;
        QTest::newRow("one notch down")
            << false << QList<double>{-20} << QStringList{"mouse 2048 0 -120"} << 0.0;
        QTest::newRow("horizontal gain 5")
            << true << QList<double>{0.5, 0.5} << QStringList{"mouse 4096 0 2", "mouse 4096 0 3"}
            << 0.0;
        QTest::newRow("non-finite leaves the remainder usable")
            << false << QList<double>{0.1, std::nan(""), INFINITY, 0.1}
            << QStringList{"mouse 2048 0 1"} << 0.2;
        QTest::newRow("huge amounts are capped")
            << false << QList<double>{1e300} << QStringList{"mouse 2048 0 2147483647"} << 0.0;
    }

    void wheel() {
        QFETCH(bool, horizontal);
        QFETCH(QList<double>, amounts);
        QFETCH(QStringList, expected);
        QFETCH(double, remainder);
        for (double a : amounts)
            horizontal ? MouseController::scrollHorizontal(a) : MouseController::scroll(a);
        QCOMPARE(take(), expected);
        const double left =
            horizontal ? MouseController::hScrollRemainder() : MouseController::scrollRemainder();
        QVERIFY2(std::abs(left - remainder) < 1e-9, qPrintable(QString::number(left)));
    }

    void zoomHoldsCtrlUntilTheGestureRests() {
        MouseController::zoom(0);
        QVERIFY(take().isEmpty());
        QVERIFY(!MouseController::zoomCtrlHeld());

        MouseController::zoom(0.5);
        QCOMPARE(take(), QStringList({"key 162 0", "mouse 2048 0 120"}));
        QTest::qWait(200);
        MouseController::zoom(0.001);  // 0.24 units: restarts the timer, sends no wheel
        MouseController::zoom(std::nan(""));
        QElapsedTimer sinceLastStep;
        sinceLastStep.start();
        QVERIFY(take().isEmpty());
        QTRY_VERIFY(!MouseController::zoomCtrlHeld());
        QVERIFY2(sinceLastStep.elapsed() >= 345,
                 qPrintable(QString::number(sinceLastStep.elapsed())));
        QCOMPARE(take(), QStringList{"key 162 2"});
        QCOMPARE(MouseController::zoomRemainder(), 0.0);
    }

    void zoomZeroDoesNotExtendTheGesture() {
        MouseController::zoom(1);
        QTest::qWait(200);
        MouseController::zoom(0);
        // Due at 350 ms; a restarted timer would hold Ctrl until 550 ms.
        QTest::qWait(250);
        QVERIFY(!MouseController::zoomCtrlHeld());
        QCOMPARE(take(), QStringList({"key 162 0", "mouse 2048 0 240", "key 162 2"}));
    }

    void endZoomReleasesAtOnce() {
        MouseController::zoom(-1.001);
        MouseController::endZoom();
        QCOMPARE(take(), QStringList({"key 162 0", "mouse 2048 0 -240", "key 162 2"}));
        QCOMPARE(MouseController::zoomRemainder(), 0.0);
    }

    void switchHoldsItsModifier_data() {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("altTab") << false;
        QTest::newRow("ctrlTab") << true;
    }

    void switchHoldsItsModifier() {
        QFETCH(bool, ctrl);
        const int modifier = ctrl ? 17 : 18;
        const auto step = [ctrl](bool reverse) {
            ctrl ? MouseController::ctrlTab(reverse) : MouseController::altTab(reverse);
        };
        step(false);
        QTest::qWait(500);
        step(true);
        QElapsedTimer sinceLastStep;
        sinceLastStep.start();
        QCOMPARE(take(), keys({{modifier, 0}, {9, 0}, {9, 2}, {16, 0}, {9, 0}, {9, 2}, {16, 2}}));
        QTRY_VERIFY_WITH_TIMEOUT(!MouseController::altHeld() && !MouseController::ctrlHeld(), 3000);
        QVERIFY2(sinceLastStep.elapsed() >= 1195,
                 qPrintable(QString::number(sinceLastStep.elapsed())));
        QCOMPARE(take(), keys({{modifier, 2}}));
    }

    void releaseHoldKeysCommitsAtOnceAndCancelsTheTimers() {
        MouseController::altTab();
        MouseController::ctrlTab();
        take();
        MouseController::releaseHoldKeys();
        QCOMPARE(take(), keys({{18, 2}, {17, 2}}));
        QTest::qWait(1300);
        QVERIFY(take().isEmpty());
    }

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
        QTest::newRow("below zero clamps") << 10 << -10 << times(5, 174) << 0;
        QTest::newRow("above 100 clamps") << 96 << 1000 << times(2, 175) << 100;
    }

    void setVolume() {
        QFETCH(int, from);
        QFETCH(int, level);
        QFETCH(QStringList, expected);
        QFETCH(int, recorded);
        MouseController::setVolume(from);
        QCOMPARE(MouseController::currentVolume(), from);
        take();
        MouseController::setVolume(level);
        QCOMPARE(take(), expected);
        QCOMPARE(MouseController::currentVolume(), recorded);
    }

    void volumeStepsStayInRange() {
        MouseController::setVolume(99);
        MouseController::volumeUp();
        QCOMPARE(MouseController::currentVolume(), 100);
        take();
        MouseController::volumeUp();
        QCOMPARE(take(), media(175));
        QCOMPARE(MouseController::currentVolume(), 100);
        MouseController::mute();
        QCOMPARE(MouseController::currentVolume(), 100);
        MouseController::setVolume(1);
        MouseController::volumeDown();
        QCOMPARE(MouseController::currentVolume(), 0);
    }

    void unavailableInputThrowsAndSendsNothing() {
        m_input->setUnavailable(true);
        QVERIFY_THROWS_EXCEPTION(InputUnavailable, MouseController::click());
        QVERIFY_THROWS_EXCEPTION(InputUnavailable, MouseController::moveBy(1, 1));
        QVERIFY_THROWS_EXCEPTION(InputUnavailable, MouseController::typeChar("a"));
        QCOMPARE(MouseController::moveRemainderX(), 0.0);
        m_input->setUnavailable(false);
        QVERIFY(take().isEmpty());
    }
};

QTEST_GUILESS_MAIN(MouseControllerTest)
#include "tst_mouse_controller.moc"
