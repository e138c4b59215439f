// Whether a tap put the focus into a text field: the X11 tests under a private Xvfb, finding
// the host program's exported probe, and the host's answer over the in-process channel.

#include "core/method_channel.h"
#include "remote/desktop_text_input_probe.h"
#include "remote/mouse_controller.h"
#include "remote/mouse_helper_channel.h"
#include "remote/text_class_fragments.h"
#include "remote/x11_text_input.h"
#include "support/remote_fakes.h"
#include "support/x11_desk.h"
#include "support/xvfb_server.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QThread>

using namespace beamlet;

namespace {

// What the exported function below returns. It has to be a global because a plain C function
// without parameters can carry no state of its own.
bool g_exportedAnswer = false;

// The ways a channel call can end: an answer, or one of the errors.
enum class Outcome { True, False, NoHandler, NotImplemented, Failed };

// Turns the errors of a call into values, so a table row can name the expected ending. The method
// name is taken by value: it is then stored in the coroutine frame and stays valid while the call
// is suspended.
QCoro::Task<Outcome> callChannel(QString method) {
    const QString channel = QString::fromLatin1(kMouseHelperChannel);
    try {
        const QVariant answer = co_await MethodChannel::invoke(channel, method);
        co_return answer.toBool() ? Outcome::True : Outcome::False;
    } catch (const MethodCallError& e) {
        switch (e.kind()) {
            case MethodCallError::Kind::NoHandler:
                co_return Outcome::NoHandler;
            case MethodCallError::Kind::NotImplemented:
                co_return Outcome::NotImplemented;
            case MethodCallError::Kind::Failed:
                // Failed leaves the switch and ends at the co_return behind it, which also gives
                // the coroutine a result for a kind not listed here.
                break;
        }
        co_return Outcome::Failed;
    }
}

// Blocks the test but keeps the event loop turning, which an answer from another thread needs in
// order to arrive.
Outcome call(const char* method) {
    return QCoro::waitFor(callChannel(QString::fromLatin1(method)));
}

}  // namespace

// Stands in for the host program's export; the test executable exports its symbols.
extern "C" Q_DECL_EXPORT bool beamletTestExportedProbe() {
    // The C linkage keeps the symbol name unmangled, so the probe can find it by the string given
    // in exportedProbeIsPreferred().
    return g_exportedAnswer;
}

// Lets Outcome be stored in a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Outcome)

// Leaves a test that needs the display when there is none (skipped, or failed where X11 is
// required); a macro, as the skip has to return from the test itself.
#define NEED_DISPLAY()                                                                      \
    do {                                                                                    \
        if (!m_haveDisplay)                                                                 \
            BEAMLET_SKIP_WITHOUT_X11("Xvfb or the X11 client libraries are not available"); \
    } while (false)

class TextInputProbeTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_desk and so destroyed after it: the desk goes while its X server is still
    // there.
    test::XvfbServer m_server;
    test::X11Desk m_desk;
    // True once the server has started and the desk has connected to it. Until then NEED_DISPLAY
    // leaves the X11 tests and cleanup() keeps away from the desk.
    bool m_haveDisplay = false;

    // The narrower check, without the window under the pointer. Tests compare it with fullProbe()
    // to show which of the two a case depends on.
    bool ownCheck() { return x11::textInputActive(x11::TextInputTests::CursorAndFocus); }
    bool fullProbe() { return x11::textInputActive(x11::TextInputTests::CursorFocusAndPointer); }

private Q_SLOTS:
    void initTestCase() {
        // Taken away first so that the checks cannot reach the display of whoever runs the tests.
        qunsetenv("DISPLAY");
        QVERIFY(!fullProbe());  // no display: no, and no crash
        // Returning without a failure leaves m_haveDisplay false, so the tests that need no X11
        // still run.
        if (!m_server.start()) return;
        const QByteArray name = m_server.display().toLocal8Bit();
        m_haveDisplay = m_desk.open(name);
        // The checks are given no display name, so the private server is announced to them through
        // the environment, and only after the desk could open it.
        if (m_haveDisplay) qputenv("DISPLAY", name);
    }

    void cleanup() {
        // Handlers are registered for the whole process. Removing this one after each test lets
        // the next start with nobody answering, which the first check in handlerGone() relies on.
        MethodChannel::setHandler(QString::fromLatin1(kMouseHelperChannel), nullptr, nullptr);
        if (m_haveDisplay) {
            m_desk.clear();
            m_desk.focusNothing();
        }
    }

    void focusedWindowClass_data() {
        QTest::addColumn<QByteArray>("instance");
        QTest::addColumn<QByteArray>("windowClass");
        QTest::addColumn<bool>("text");
        QTest::newRow("editor") << QByteArray("gedit") << QByteArray("Gedit") << true;
        QTest::newRow("case ignored") << QByteArray("box") << QByteArray("SearchBox") << true;
        QTest::newRow("console") << QByteArray("con") << QByteArray("ConsoleWindowClass") << true;
        QTest::newRow("terminal") << QByteArray("gnome-terminal-server")
                                  << QByteArray("Gnome-terminal") << true;
        QTest::newRow("xterm") << QByteArray("xterm") << QByteArray("XTerm") << true;
        // The class name here is the editor's own; the yes is expected through the instance name,
        // so both names have to be compared.
        QTest::newRow("instance name") << QByteArray("scintilla") << QByteArray("Geany") << true;
        QTest::newRow("image viewer") << QByteArray("eog") << QByteArray("Eog") << false;
    }

    // The window with the focus decides, in both checks; the pointer rests on bare root.
    void focusedWindowClass() {
        NEED_DISPLAY();
        QFETCH(QByteArray, instance);
        QFETCH(QByteArray, windowClass);
        QFETCH(bool, text);
        // The window covers 0 to 200 in both directions and the pointer goes to 600,600, well
        // outside. The pointer can then add nothing, and both checks must agree.
        const auto window = m_desk.addWindow({0, 0, 200, 200}, instance, windowClass);
        m_desk.focus(window);
        m_desk.movePointer(600, 600);
        QCOMPARE(ownCheck(), text);
        QCOMPARE(fullProbe(), text);
    }

    // The focus is on an inner window without a name, and the only telling name belongs to its
    // parent. The check has to climb from the focused window to get a yes.
    void focusOnUnnamedChild() {
        NEED_DISPLAY();
        const auto top = m_desk.addWindow({0, 0, 300, 300}, "gedit", "Gedit");
        const auto child = m_desk.addWindow({10, 10, 100, 30}, "", "", false, top);
        m_desk.focus(child);
        m_desk.movePointer(600, 600);
        QVERIFY(ownCheck());
    }

    void ibeamPointerWinsWhateverHasFocus() {
        NEED_DISPLAY();
        const auto viewer = m_desk.addWindow({0, 0, 200, 200}, "eog", "Eog");
        // The last argument gives this window the I-beam pointer. It spans x from 300 to 500, so
        // the pointer at 350,50 is inside it while the focus stays on the image viewer.
        m_desk.addWindow({300, 0, 200, 200}, "page", "Firefox", true);
        m_desk.focus(viewer);
        m_desk.movePointer(350, 50);
        QVERIFY(ownCheck());
        QVERIFY(fullProbe());
        // Over the viewer the answer turns to no although the focus has not moved, so the earlier
        // yes came from the pointer shape alone.
        m_desk.movePointer(50, 50);
        QVERIFY(!ownCheck());
    }

    void windowUnderPointer_data() {
        QTest::addColumn<QByteArray>("windowClass");
        QTest::addColumn<bool>("fullAnswer");
        QTest::newRow("text widget") << QByteArray("Scintilla") << true;
        // A terminal the pointer merely passes over has not got the typing.
        QTest::newRow("terminal") << QByteArray("Gnome-terminal") << false;
    }

    // Only the host's full probe looks under the pointer.
    void windowUnderPointer() {
        NEED_DISPLAY();
        QFETCH(QByteArray, windowClass);
        QFETCH(bool, fullAnswer);
        const auto viewer = m_desk.addWindow({0, 0, 200, 200}, "eog", "Eog");
        const auto top = m_desk.addWindow({300, 0, 300, 300}, "app", windowClass);
        // Its position counts from its parent at 300,0, so it covers about 320 to 420 across and
        // 20 to 120 down, and the pointer at 350,50 hits it. Having no name, it makes the full
        // probe climb to the parent for the class.
        m_desk.addWindow({20, 20, 100, 100}, "", "", false, top);  // deepest, unnamed
        m_desk.focus(viewer);
        m_desk.movePointer(350, 50);
        // No in both rows, as the focus is on the viewer and no I-beam is shown.
        QVERIFY(!ownCheck());
        QCOMPARE(fullProbe(), fullAnswer);
    }

    // The Windows class-name test, which needs no Windows to run.
    void windowsClassNames_data() {
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("underPointer");
        QTest::newRow("edit control") << "Edit" << true << true;
        QTest::newRow("rich edit") << "RichEdit20W" << true << true;
        QTest::newRow("case ignored") << "SearchBox" << true << true;
        QTest::newRow("framework text box") << "WindowsForms10.TEXTBOX.app.0" << true << true;
        // Consoles and terminals count when they have the focus but not when they are merely under
        // the pointer, so the two fragment lists must differ here.
        QTest::newRow("console") << "ConsoleWindowClass" << true << false;
        QTest::newRow("terminal") << "TerminalWindow" << true << false;
        QTest::newRow("browser") << "Chrome_WidgetWin_1" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void windowsClassNames() {
        QFETCH(QString, className);
        QFETCH(bool, focused);
        QFETCH(bool, underPointer);
        // Kept in a named variable because the views below do not own their characters; a view of
        // a temporary would dangle.
        const std::wstring name = className.toStdWString();
        QCOMPARE(classNameMatches(std::wstring_view(name), kFocusClassFragments), focused);
        QCOMPARE(classNameMatches(std::wstring_view(name), kPointerClassFragments), underPointer);
    }

    // A no from the export is an answer and must not lead to the fallback, hence the count of 0
    // after both values. Changing the flag between the calls also shows that the export is asked
    // anew each time.
    void exportedProbeIsPreferred() {
        int fallbackCalls = 0;
        DesktopTextInputProbe probe("beamletTestExportedProbe", [&] {
            ++fallbackCalls;
            return false;
        });
        g_exportedAnswer = true;
        QVERIFY(probe.isTextInputActive());
        g_exportedAnswer = false;
        QVERIFY(!probe.isTextInputActive());
        QCOMPARE(fallbackCalls, 0);
    }

    void missingExportFallsBack() {
        int fallbackCalls = 0;
        // The first call counts to 1 and gives false, the second counts to 2 and gives true. The
        // two answers and the final count show that each question runs the fallback once and
        // nothing is remembered.
        DesktopTextInputProbe probe("noSuchExportedProbe", [&] { return ++fallbackCalls > 1; });
        QVERIFY(!probe.isTextInputActive());
        QVERIFY(probe.isTextInputActive());
        QCOMPARE(fallbackCalls, 2);
    }

    void channelMethods_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("served") << QByteArray("isTextInputActive") << Outcome::True;
        QTest::newRow("named like the export")
            << QByteArray("IsTextInputActive") << Outcome::NotImplemented;
        QTest::newRow("other") << QByteArray("moveMouse") << Outcome::NotImplemented;
    }

    void channelMethods() {
        QFETCH(QByteArray, method);
        QFETCH(Outcome, outcome);
        QObject host;
        // The handler would say yes to anything it is asked, so NotImplemented has to come from
        // the check of the method name.
        installMouseHelperChannel(&host, [] { return true; });
        QCOMPARE(call(method.constData()), outcome);
    }

    // The handler runs on its own thread and the answer comes back to the asker's loop.
    void handlerOnAnotherThread() {
        QThread thread;
        QObject host;
        // The object passed at installation decides where the handler runs, so it is moved before
        // the handler is installed.
        host.moveToThread(&thread);
        thread.start();
        QThread* ranOn = nullptr;
        installMouseHelperChannel(&host, [&ranOn] {
            ranOn = QThread::currentThread();
            return true;
        });
        QCOMPARE(call("isTextInputActive"), Outcome::True);
        // Read only after the answer has come back, when the handler has finished writing it.
        QCOMPARE(ranOn, &thread);
        // The thread has to be finished before the locals go: host is destroyed first, and
        // destroying a QThread that still runs aborts the program.
        thread.quit();
        thread.wait();
    }

    // Nothing is uninstalled by hand here. The inner scope destroys the host, and the handler must
    // go with it, which gives the same NoHandler as before any installation.
    void handlerGone() {
        QCOMPARE(call("isTextInputActive"), Outcome::NoHandler);
        {
            QObject host;
            installMouseHelperChannel(&host, [] { return true; });
        }
        QCOMPARE(call("isTextInputActive"), Outcome::NoHandler);
    }

    // The controller asks the host only when the immediate answer is no, and reads every
    // failure of the channel as no.
    void controllerAsksHost_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("hostAnswer");
        QTest::addColumn<bool>("answer");
        QTest::newRow("host says yes") << true << true << true;
        QTest::newRow("host says no") << true << false << false;
        // With nothing installed, the hostAnswer column is not used.
        QTest::newRow("nobody answers") << false << false << false;
    }

    void controllerAsksHost() {
        QFETCH(bool, installed);
        QFETCH(bool, hostAnswer);
        QFETCH(bool, answer);
        test::RemoteFixture fixture;
        // Replaced before makeController() so that the controller gets this probe. The missing
        // export and a fallback of false make the immediate answer no, which forces the question
        // to the host.
        fixture.parts.probe =
            std::make_shared<DesktopTextInputProbe>("noSuchExportedProbe", [] { return false; });
        const std::unique_ptr<MouseController> controller = fixture.makeController();
        QObject host;
        if (installed) installMouseHelperChannel(&host, [hostAnswer] { return hostAnswer; });
        QCOMPARE(QCoro::waitFor(controller->isTextInputActiveAsync()), answer);
    }
};

// No QGuiApplication is made, so Qt itself needs no display at startup, and initTestCase() is free
// to choose DISPLAY afterwards.
QTEST_GUILESS_MAIN(TextInputProbeTest)
#include "tst_text_input_probe.moc"
