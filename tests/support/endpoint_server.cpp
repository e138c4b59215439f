/*
 * Runs a home-screen state and its peer server inside the test process on fake services, and
 * redirects standard output to a temporary file for tests that read it. The services are settled
 * before the state is built from them, and port() is meaningful after start() has succeeded.
 */
#include "endpoint_server.h"

#include "http/http_server.h"
#include "session/server_start.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>
#include <cstdio>

namespace beamlet::test {

EndpointServer::EndpointServer(const std::function<void(TestServices&)>& adjust)
    : fakes(makeTestServices(m_home.path())) {
    // Set before `adjust` runs, so a test can still replace it. The lambda shares the recorder
    // that the test reads through `remote`.
    fakes.services.makeRemote = [hooks = remote](SenderFilter) { return hooks; };
    if (adjust) adjust(fakes);
    m_state = std::make_unique<HomeScreenState>(fakes.services);
    m_state->setMyDeviceName(QStringLiteral("Test Desk"));
}

EndpointServer::~EndpointServer() {
    m_state.reset();
}

bool EndpointServer::start() {
    QCoro::waitFor(startPeerServer(m_state.get()));
    if (!m_state->server()) return false;
    m_port = m_state->server()->serverPort();
    return true;
}

StdoutCapture::StdoutCapture() {
    QTemporaryFile file;
    file.setAutoRemove(false);
    if (!file.open()) return;
    m_path = file.fileName();
    // Flushed before the switch, so text buffered earlier goes to the real output and not into the
    // capture.
    std::fflush(stdout);
    m_savedFd = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    // Flushed while the descriptor still points at the file, for the same reason in reverse.
    std::fflush(stdout);
    if (m_savedFd >= 0) {
        ::dup2(m_savedFd, STDOUT_FILENO);
        ::close(m_savedFd);
    }
    if (!m_path.isEmpty()) QFile::remove(m_path);
}

QString StdoutCapture::text() const {
    std::fflush(stdout);
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace beamlet::test
