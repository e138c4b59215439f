/*
 * Carries SIGINT and SIGTERM out of the signal handler through a socket pair into the Qt event
 * loop, which emits quitRequested. The descriptors are process-wide, so only one instance may
 * exist at a time.
 */
#include "quit_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace beamlet {

namespace {

// The handler may only do async-signal-safe work: it writes one byte, and the event loop reads it.
int g_wakeFds[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFds[0], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // On failure no handler is installed, so both signals keep their previous behaviour.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wakeFds) != 0) return;
    ::fcntl(g_wakeFds[0], F_SETFL, O_NONBLOCK);

    auto* notifier = new QSocketNotifier(g_wakeFds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Takes up to 16 bytes at once: three signals waiting together give one quitRequested.
        [[maybe_unused]] const ssize_t drained = ::read(g_wakeFds[1], buffer, sizeof buffer);
        Q_EMIT quitRequested();
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    // Handlers go before the descriptors close, or a late signal could write to a reused
    // descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    for (int& fd : g_wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace beamlet
