#include "headless/headless_mode.h"

#include "client/connection_link.h"
#include "core/log_line.h"
#include "core/loop_lateness_probe.h"
#include "headless/headless_console.h"
#include "headless/headless_notifier.h"
#include "headless/terminal_qr.h"
#include "native/com_apartment.h"
#include "native/text_input_export.h"
#include "quit_signals.h"
#include "remote/mouse_helper_channel.h"
#include "session/app_services.h"
#include "session/home_screen_state.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace beamlet {

namespace {

// Prints the link whenever the server runs and the announced address is new.
class LinkAnnouncer : public QObject {
public:
    explicit LinkAnnouncer(HomeScreenState* state) : QObject(state), m_state(state) {
        // Queued: the server start finishes reporting its bound port and its own log line
        // before the link is printed.
        connect(state, &HomeScreenState::serverChanged, this, &LinkAnnouncer::announce,
                Qt::QueuedConnection);
        connect(state, &HomeScreenState::localIpChanged, this, &LinkAnnouncer::announce,
                Qt::QueuedConnection);
    }

private:
    void announce() {
        if (!m_state->serverRunning()) return;
        const QString ip = m_state->localIp();
        if (ip.isEmpty()) {
            if (!m_noAddressShown)
                logLine(
                    QStringLiteral("No network address is available: peers cannot reach "
                                   "this device until it joins a network."));
            m_noAddressShown = true;
            m_lastLink.clear();
            return;
        }
        m_noAddressShown = false;
        const QString link = connectionLink(ip, m_state->port());
        if (link == m_lastLink) return;
        m_lastLink = link;
        logLine(QStringLiteral("Connection link: ") + link);
        QString qr = renderTerminalQr(link, isatty(fileno(stdout)) != 0);
        qr.chop(1);  // the last line's break; logLine adds its own
        if (!qr.isEmpty()) logLine(qr);
    }

    HomeScreenState* m_state;
    QString m_lastLink;
    bool m_noAddressShown = false;
};

}  // namespace

int runHeadless(int argc, char** argv) {
    // The offscreen platform needs no display and still offers an in-process clipboard.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Before Qt, so that this thread's apartment is the one the text-field probe expects.
    const ComApartment com;
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Beamlet"));
    QCoreApplication::setApplicationName(QStringLiteral("Beamlet"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    startLoopLatenessProbeFromEnvironment();

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QCoreApplication::quit);

    // Remote control asks the desktop's text-field state here too, on this thread.
    installMouseHelperChannel(&app, [] { return IsTextInputActiveNative(); });

    AppServices services = AppServices::system(std::make_shared<HeadlessNotifier>());
    if (services.discovery) services.discovery->kind = QStringLiteral("headless");
    auto state = std::make_unique<HomeScreenState>(std::move(services));
    new LinkAnnouncer(state.get());
    new HeadlessConsole(state.get());
    state->start();

    const int status = app.exec();
    // Disposal before the application object goes: the server closes its connections now.
    state.reset();
    logLine(QStringLiteral("Stopped."));
    return status;
}

}  // namespace beamlet
