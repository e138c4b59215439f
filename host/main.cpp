// The beamlet program. Until the desktop window exists it always runs headless: the peer server
// on the local network, with the pairing link and its QR code printed to the terminal.

#include "client/connection_link.h"
#include "core/log_line.h"
#include "core/loop_lateness_probe.h"
#include "headless/headless_console.h"
#include "headless/headless_notifier.h"
#include "headless/terminal_qr.h"
#include "headless/utf8_console.h"
#include "native/com_apartment.h"
#include "native/text_input_export.h"
#include "quit_signals.h"
#include "remote/mouse_helper_channel.h"
#include "session/app_services.h"
#include "session/home_screen_state.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

using namespace beamlet;

namespace {

// Every log line goes to standard output, Qt's own messages included.
void messageToStdout(QtMsgType, const QMessageLogContext&, const QString& message) {
    logLine(message);
}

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
            return;
        }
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

int main(int argc, char** argv) {
    // Line by line even into a pipe: whoever watches the output sees each line as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The console shows the UTF-8 this program writes and hands it UTF-8 typed text.
    const Utf8Console utf8Console;

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: beamlet [--headless]\n"
                "Shares files, messages and the clipboard with devices on the local network.\n"
                "Reads commands on standard input; type help for the list.\n"
                "Environment: BEAMLET_HTTP_PORT (8080), BEAMLET_UDP_PORT (8081),\n"
                "BEAMLET_ROUTE_PROBE (host:port of the route probe).\n");
            return 0;
        }
        // "--headless" and anything else: there is only the headless mode for now.
    }

    // The offscreen platform needs no display and still offers an in-process clipboard.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(messageToStdout);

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

    auto state = std::make_unique<HomeScreenState>(
        AppServices::system(std::make_shared<HeadlessNotifier>()));
    new LinkAnnouncer(state.get());
    new HeadlessConsole(state.get());
    state->start();

    const int status = app.exec();
    // Disposal before the application object goes: the server closes its connections now.
    state.reset();
    logLine(QStringLiteral("Stopped."));
    return status;
}
