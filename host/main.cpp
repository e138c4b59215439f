// The beamlet program: chooses the window or the headless mode and runs it.

#include "core/log_line.h"
#include "headless/headless_mode.h"
#include "headless/utf8_console.h"
#include "program_console.h"
#include "program_main.h"
#include "window/display_probe.h"
#include "window/window_mode.h"

#include <cstdio>
#include <cstring>

namespace beamlet {

namespace {

// Every log line goes to standard output, Qt's own messages included.
void messageToStdout(QtMsgType, const QMessageLogContext&, const QString& message) {
    logLine(message);
}

}  // namespace

int beamletMain(int argc, char** argv) {
    bool headless = false;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) help = true;
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    }
    // First, so that everything printed reaches the console the program was started from.
    prepareConsole(headless || help ? ConsoleUse::Commands : ConsoleUse::Diagnostics);
    // Line by line even into a pipe: whoever watches the output sees each line as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The console shows the UTF-8 this program writes and hands it UTF-8 typed text.
    const Utf8Console utf8Console;

    if (help) {
        std::printf(
            "Usage: beamlet [--headless]\n"
            "Shares files, messages and the clipboard with devices on the local network.\n"
            "Opens its window on a desktop. With --headless (or without a display) it runs in\n"
            "the terminal and reads commands on standard input; type help for the list.\n"
            "Environment: BEAMLET_HTTP_PORT (8080), BEAMLET_UDP_PORT (8081),\n"
            "BEAMLET_ROUTE_PROBE (host:port of the route probe), BEAMLET_DISCOVERY_PORT (8082),\n"
            "BEAMLET_DISCOVERY=off (no nearby devices in this run).\n");
        return 0;
    }

    qInstallMessageHandler(messageToStdout);
    if (!headless && !displayAvailable()) {
        logLine(
            QStringLiteral("No display found: running headless (--headless says so on "
                           "purpose)."));
        headless = true;
    }
    return headless ? runHeadless(argc, argv) : runWindow(argc, argv);
}

}  // namespace beamlet

#ifndef _WIN32
// Windows starts at its own entry, which hands over the arguments in UTF-8.
int main(int argc, char** argv) {
    return beamlet::beamletMain(argc, argv);
}
#endif
