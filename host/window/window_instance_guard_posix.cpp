#include "window/window_instance_guard.h"

#include "core/log_line.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace beamlet {

namespace {

// What a later start sends to the first copy, and what it answers once it has come forward.
constexpr char kBringForward[] = "bring-forward\n";
constexpr char kDone[] = "done\n";
constexpr int kHandOverMs = 3000;

// The user's own folder for such files: the runtime folder of the session, else the home.
QString guardFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    return QDir::homePath();
}

}  // namespace

// The lock is an flock on a file: the kernel drops it with the process however it ends, so a
// crashed copy never blocks the next. The first copy listens on a local socket beside it once
// its window is up.
struct WindowInstanceGuard::State {
    QString lockPath = guardFolder() + QStringLiteral("/beamlet-window.lock");
    QString socketPath = guardFolder() + QStringLiteral("/beamlet-window.socket");
    int lockFile = -1;
    std::unique_ptr<QLocalServer> server;
    std::function<void()> bringForward;
};

WindowInstanceGuard::WindowInstanceGuard() : m_state(std::make_unique<State>()) {}

WindowInstanceGuard::~WindowInstanceGuard() {
    m_state->server.reset();  // removes the socket file
    if (m_state->lockFile >= 0) ::close(m_state->lockFile);
}

bool WindowInstanceGuard::claim() {
    State& s = *m_state;
    s.lockFile =
        ::open(QFile::encodeName(s.lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file (a read-only home) there is no guard, rather than no program.
    if (s.lockFile < 0) return true;
    if (::flock(s.lockFile, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(s.lockFile);
    s.lockFile = -1;

    // Another copy runs. It listens once its window is up; before that there is nothing to
    // bring forward and this copy just ends.
    QLocalSocket first;
    first.connectToServer(s.socketPath);
    if (!first.waitForConnected(kHandOverMs)) return false;
    first.write(kBringForward);
    first.waitForBytesWritten(kHandOverMs);
    // Waits for its answer, so the window has come forward when this copy ends.
    while (!first.canReadLine() && first.waitForReadyRead(kHandOverMs)) {
    }
    return false;
}

void WindowInstanceGuard::windowReady(std::function<void()> bringForward) {
    State& s = *m_state;
    if (s.lockFile < 0 || s.server) return;
    s.bringForward = std::move(bringForward);
    s.server = std::make_unique<QLocalServer>();
    s.server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that crashed: this copy holds the lock, so it is nobody's.
    QLocalServer::removeServer(s.socketPath);
    if (!s.server->listen(s.socketPath)) {
        logLine(QStringLiteral("Later starts cannot reach this window: ") +
                s.server->errorString());
        return;
    }
    QObject::connect(s.server.get(), &QLocalServer::newConnection, s.server.get(), [&s] {
        while (QLocalSocket* later = s.server->nextPendingConnection()) {
            QObject::connect(later, &QLocalSocket::disconnected, later, &QObject::deleteLater);
            QObject::connect(later, &QLocalSocket::readyRead, later, [&s, later] {
                if (!later->canReadLine()) return;
                if (later->readLine() == kBringForward && s.bringForward) s.bringForward();
                later->write(kDone);
                later->disconnectFromServer();
            });
        }
    });
}

}  // namespace beamlet
