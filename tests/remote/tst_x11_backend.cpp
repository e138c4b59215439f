// The X11 backend under a private Xvfb, checked through the X server: where the pointer is, and
// what a window with the keyboard focus receives.

#include "remote/input_backend_x11.h"
#include "remote/mouse_controller.h"
#include "remote/platform_input.h"
#include "remote/recording_input_backend.h"
#include "support/xvfb_server.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <functional>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>

#include "remote/x11_api.h"
#undef Bool
#undef Status

using namespace beamlet;

using Op = std::function<void(MouseController&)>;
// Op values are kept as column data by addColumn and QFETCH, which need the type to be known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(Op)

namespace {

// The chord is captured by value, so the function outlives this call. The controller is passed in
// later because the rows are built before init() makes one.
Op pressing(beamlet::KeyChord chord) {
    return [chord](beamlet::MouseController& controller) { controller.pressChord(chord); };
}

}  // namespace

namespace {

// One key or button event the test window saw: "press 0x61", "release 0xffe3", "button 1",
// "unbutton 1". Keys are named by the keysym the event's state selects.
QString describe(XEvent& event) {
    // Events other than keys and buttons give an empty string, and events() and leftovers() drop
    // those without counting them.
    switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            char text[16];
            KeySym sym = NoSymbol;
            // The text buffer has to be supplied but is not read; only the keysym counts. Shift
            // selects it, so the Z key gives XK_Z, while Control leaves it alone: the copy row
            // expects a plain XK_c.
            XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
            return QStringLiteral("%1 0x%2")
                .arg(event.type == KeyPress ? "press" : "release")
                .arg(quint64(sym), 0, 16);
        }
        case ButtonPress:
            return QStringLiteral("button %1").arg(event.xbutton.button);
        case ButtonRelease:
            return QStringLiteral("unbutton %1").arg(event.xbutton.button);
        default:
            return {};
    }
}

// Must spell an event exactly as describe() does, since the tests compare strings:
// press(XK_Return) is "press 0xff0d".
QString press(KeySym sym) {
    return QStringLiteral("press 0x%1").arg(quint64(sym), 0, 16);
}
QString release(KeySym sym) {
    return QStringLiteral("release 0x%1").arg(quint64(sym), 0, 16);
}
QStringList tap(KeySym sym) {
    return {press(sym), release(sym)};
}

}  // namespace

class X11BackendTest : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the backend and the controller that work on this
    // display.
    test::XvfbServer m_server;
    // Shared because one backend serves the whole run while init() hands it to a new controller
    // each time.
    std::shared_ptr<InputBackend> m_backend;
    std::unique_ptr<MouseController> m_mc;
    Display* m_display = nullptr;  // the test's own connection, to look at what happened
    Window m_window = 0;

    QPoint pointer() {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        // Asks the server for the position in root coordinates, so the answer does not depend on
        // which window is under the pointer. Only rx and ry are used, but Xlib writes to all the
        // others too.
        XQueryPointer(m_display, XDefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy,
                      &mask);
        return {rx, ry};
    }

    // The window's key and button events until `count` have come or a few seconds passed.
    QStringList events(int count) {
        QStringList seen;
        const QDeadlineTimer deadline(5000);
        while (seen.size() < count && !deadline.hasExpired()) {
            // XNextEvent blocks on an empty queue, so it is called only when something is waiting;
            // otherwise the deadline would never be looked at.
            if (!XPending(m_display)) {
                QThread::msleep(5);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MappingNotify) {
                // Xlib caches the keyboard mapping. Without the refresh, a key that was given a
                // new symbol would be decoded by the old mapping and reported with the wrong
                // keysym.
                XRefreshKeyboardMapping(&event.xmapping);
                continue;
            }
            const QString text = describe(event);
            if (!text.isEmpty()) seen << text;
        }
        // After a timeout the list is shorter than asked for, and the caller's comparison then
        // shows which events are missing.
        return seen;
    }

    // Nothing more arrives for a moment.
    QStringList leftovers() {
        QThread::msleep(100);
        // The round trip brings in whatever the server has sent up to now, so the loop below can
        // stop at the first empty queue.
        XSync(m_display, False);
        QStringList seen;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            // No early exit is needed here: describe() returns an empty string for this event.
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
            const QString text = describe(event);
            if (!text.isEmpty()) seen << text;
        }
        return seen;
    }

private Q_SLOTS:
    void initTestCase() {
        // The backend needs the program's table; the test itself is linked with the libraries.
        if (!x11::api()) BEAMLET_SKIP_WITHOUT_X11("the X11 client libraries are not installed");
        if (!m_server.start()) BEAMLET_SKIP_WITHOUT_X11("Xvfb is not available");
        const QByteArray name = m_server.display().toLocal8Bit();
        auto backend = createX11InputBackend(name.toStdString());
        QVERIFY(backend);
        m_backend = std::move(backend);
        m_display = XOpenDisplay(name.constData());
        QVERIFY(m_display);

        // A focused window under the pointer, as a text field would be.
        const int screen = XDefaultScreen(m_display);
        // The window covers (0, 0) to (400, 300), so the (200, 150) set by init() is its centre
        // and button events land in it.
        m_window =
            XCreateSimpleWindow(m_display, XDefaultRootWindow(m_display), 0, 0, 400, 300, 0,
                                XBlackPixel(m_display, screen), XWhitePixel(m_display, screen));
        // Selected before mapping, because the loop below waits for the MapNotify that
        // StructureNotifyMask delivers.
        XSelectInput(m_display, m_window,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         StructureNotifyMask);
        XMapRaised(m_display, m_window);
        const QDeadlineTimer deadline(5000);
        // The server refuses focus to a window that is not yet viewable, so XSetInputFocus has to
        // wait for MapNotify.
        for (bool mapped = false; !mapped && !deadline.hasExpired();) {
            XEvent event;
            XNextEvent(m_display, &event);
            mapped = event.type == MapNotify;
        }
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        // The backend sends over another connection. The round trip makes sure the focus is set
        // before its first key arrives.
        XSync(m_display, False);
    }

    void cleanupTestCase() {
        m_mc.reset();
        m_backend.reset();
        // The display is still null when initTestCase() skipped or failed early, and XCloseDisplay
        // must not be given null.
        if (m_display) XCloseDisplay(m_display);
    }

    // Runs before each row. A new controller keeps what one row left behind, such as half a wheel
    // notch, from reaching the next.
    void init() {
        RemoteParts parts;
        parts.input = m_backend;
        m_mc = std::make_unique<MouseController>(parts);
        m_mc->setCursorPos(200, 150);
        // Throws away events still queued from the previous row, which would otherwise be taken
        // for this row's.
        leftovers();
    }

    void pointerLandsWhereMoveBySays() {
        QCOMPARE(pointer(), QPoint(200, 150));
        m_mc->moveBy(10, -5);
        // The expected values amount to 3.2 pixels a unit: 200 + 10 * 3.2 = 232 and 150 - 5 * 3.2
        // = 134.
        QCOMPARE(pointer(), QPoint(232, 134));
        // At that scale each step is 0.32 pixels and ten make 3.2. The pointer gets from 232 to
        // 235 only if the fractions are carried over; rounding each step would leave it in place.
        for (int i = 0; i < 10; ++i) m_mc->moveBy(0.1, 0);
        QCOMPARE(pointer(), QPoint(235, 134));
        // The screen-on wiggle is a relative move there and back.
        m_mc->turnScreenOn();
        QCOMPARE(pointer(), QPoint(235, 134));
    }

    void typedTextArrives_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<quint64>>("keysyms");
        QTest::newRow("letters and shift") << "aZ" << QList<quint64>{XK_a, XK_Z};
        QTest::newRow("punctuation on both levels")
            << "{x}, !"
            << QList<quint64>{XK_braceleft, XK_x, XK_braceright, XK_comma, XK_space, XK_exclam};
        QTest::newRow("Latin-1 missing from the layout")
            << QStringLiteral("é") << QList<quint64>{XK_eacute};
        // Characters beyond Latin-1 have the keysym 0x1000000 plus the code point: U+20AC gives
        // 0x10020AC and U+0436 gives 0x1000436.
        QTest::newRow("beyond Latin-1")
            << QStringLiteral("€ж") << QList<quint64>{0x10020AC, 0x1000436};
        // Two UTF-16 units but one character, U+1F600, so exactly one press is expected.
        QTest::newRow("surrogate pair") << QStringLiteral("😀") << QList<quint64>{0x101F600};
        QTest::newRow("line end") << "\n" << QList<quint64>{XK_Return};
    }

    void typedTextArrives() {
        QFETCH(QString, text);
        QFETCH(QList<quint64>, keysyms);
        m_mc->typeChar(text);
        QStringList presses;
        const QDeadlineTimer deadline(5000);
        while (presses.size() < keysyms.size() && !deadline.hasExpired()) {
            // Reads one event at a time, since the number of modifier events and releases between
            // the characters is not fixed.
            for (const QString& e : events(1)) {
                // Left Shift, Control and Alt. The "0x" in the suffix matters: é arrives as "press
                // 0xe9", which must not be taken for 0xffe9.
                const bool modifier =
                    e.endsWith("0xffe1") || e.endsWith("0xffe3") || e.endsWith("0xffe9");
                if (e.startsWith("press") && !modifier) presses << e;
            }
        }
        QStringList expected;
        for (quint64 sym : keysyms) expected << press(KeySym(sym));
        QCOMPARE(presses, expected);
    }

    void chordsArriveInOrder_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, Op op, QStringList expected) {
            QTest::newRow(name) << op << expected;
        };
        row("copy", pressing(KeyChord::Copy),
            {press(XK_Control_L), press(XK_c), release(XK_c), release(XK_Control_L)});
        row("altF4", pressing(KeyChord::CloseWindow),
            {press(XK_Alt_L), press(XK_F4), release(XK_F4), release(XK_Alt_L)});
        // Keys are let go in the reverse order of pressing, so the modifiers are still down when
        // Left is released.
        row("desktopLeft", pressing(KeyChord::DesktopLeft),
            {press(XK_Control_L), press(XK_Super_L), press(XK_Left), release(XK_Left),
             release(XK_Super_L), release(XK_Control_L)});
        row("escape", pressing(KeyChord::Escape), tap(XK_Escape));
        row("f11", pressing(KeyChord::FullScreen), tap(XK_F11));
        // The word stands for one key and must not arrive as nine letters.
        row(
            "BACKSPACE", [](MouseController& c) { c.typeChar("BACKSPACE"); }, tap(XK_BackSpace));
        // Op also accepts a pointer to a member function and calls it on the controller it is
        // given.
        row("media play", &MouseController::mediaPlayPause, tap(XF86XK_AudioPlay));
        row("volume up", &MouseController::volumeUp, tap(XF86XK_AudioRaiseVolume));
        row("mute", &MouseController::mute, tap(XF86XK_AudioMute));
    }

    void chordsArriveInOrder() {
        QFETCH(Op, op);
        QFETCH(QStringList, expected);
        op(*m_mc);
        QCOMPARE(events(expected.size()), expected);
        // Catches what the count above would miss, such as a key sent twice or an extra release.
        QCOMPARE(leftovers(), QStringList());
    }

    void buttonsAndWheel() {
        m_mc->click();
        m_mc->rightClick();
        m_mc->scroll(20);            // one notch up
        m_mc->scroll(-10);           // half a notch: held back
        m_mc->scroll(-10);           // the other half: one notch down
        m_mc->scrollHorizontal(24);  // one notch right
        // Five actions with a press and a release each. X reports the wheel as buttons: 4 is up, 5
        // down and 7 right.
        QCOMPARE(events(10),
                 QStringList({"button 1", "unbutton 1", "button 3", "unbutton 3", "button 4",
                              "unbutton 4", "button 5", "unbutton 5", "button 7", "unbutton 7"}));
        m_mc->zoom(-0.5);
        m_mc->endZoom();
        // Control has to enclose the wheel notch, or the window would scroll instead of zooming.
        QCOMPARE(events(4), QStringList({press(XK_Control_L), "button 5", "unbutton 5",
                                         release(XK_Control_L)}));
    }

    void platformChoiceFollowsDisplay() {
        const QByteArray saved = qgetenv("DISPLAY");
        qputenv("DISPLAY", m_server.display().toLocal8Bit());
        auto chosen = createPlatformInputBackend();
        QVERIFY(chosen && !dynamic_cast<RecordingInputBackend*>(chosen.get()));
        qunsetenv("DISPLAY");
        // Has to be announced before the call that logs it; the test also fails if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, "Remote input is unavailable: DISPLAY is not set");
        chosen = createPlatformInputBackend();
        QVERIFY(dynamic_cast<RecordingInputBackend*>(chosen.get()));
        // A null value means DISPLAY was not set at all, and then it stays unset; an empty but set
        // value is put back.
        if (!saved.isNull()) qputenv("DISPLAY", saved);
    }

    void displayPowerThroughDpms() {
        int event = 0, error = 0;
        // Debian 12's Xvfb (21.1) leaves DPMS out even when started with "+extension DPMS": the
        // server adds the extension only for a screen whose power can be switched, and a virtual
        // one cannot (Xorg's dummy driver cannot either). So this runs on real displays only.
        if (!DPMSQueryExtension(m_display, &event, &error) || !DPMSCapable(m_display))
            QSKIP("this X server has no DPMS (Xvfb leaves it out even with +extension DPMS)");
        CARD16 level = 0;
        BOOL enabled = False;
        m_mc->turnScreenOff();
        DPMSInfo(m_display, &level, &enabled);
        // DPMSModeOn is 0, the starting value of level, so this passes only if DPMSInfo really
        // reported the screen as off.
        QCOMPARE(level, CARD16(DPMSModeOff));
        m_mc->turnScreenOn();
        DPMSInfo(m_display, &level, &enabled);
        QCOMPARE(level, CARD16(DPMSModeOn));
    }
};

QTEST_GUILESS_MAIN(X11BackendTest)
#include "tst_x11_backend.moc"
