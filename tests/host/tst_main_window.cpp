// The program's window in this process: remote control's channel to the desktop lives exactly
// as long as the window.
#include "core/method_channel.h"
#include "home_window_fixture.h"
#include "remote/mouse_helper_channel.h"
#include "support/temp_home.h"
#include "ui_test_main.h"
#include "window/main_window.h"

#include <QCoro/QCoroTask>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace beamlet;

namespace {

// What the channel answers: true or false, or nothing when nobody answers on it.
std::optional<bool> askChannel() {
    return QCoro::waitFor([]() -> QCoro::Task<std::optional<bool>> {
        try {
            const QVariant answer =
                co_await MethodChannel::invoke(QString::fromLatin1(kMouseHelperChannel),
                                               QString::fromLatin1(kIsTextInputActiveMethod));
            co_return answer.toBool();
        } catch (const MethodCallError&) {
            co_return std::nullopt;
        }
    }());
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;

private Q_SLOTS:
    void channelLivesWithTheWindow() {
        test::HomeWindowFixture parts;  // its state, notifications and prompts; not its window
        QCOMPARE(askChannel(), std::nullopt);
        {
            MainWindow window({&parts.state(), &parts.notifications(), &parts.prompts()});
            QSignalSpy shown(&window, &MainWindow::shown);
            QString error;
            QVERIFY2(window.open(&error), qPrintable(error));
            QVERIFY(shown.wait(20000));
            QCOMPARE(window.window()->title(), QStringLiteral("Beamlet"));
            QCOMPARE(window.window()->size(), QSize(1280, 720));
            QVERIFY(askChannel().has_value());

            QSignalSpy closed(&window, &MainWindow::closed);
            window.window()->close();
            QCOMPARE(closed.count(), 1);
        }
        QCOMPARE(askChannel(), std::nullopt);
    }
};

BEAMLET_UI_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
