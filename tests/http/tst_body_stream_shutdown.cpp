// A body still streaming when the application object goes: its thread is stopped and joined
// before the application is gone, so it never posts to an application being destroyed.
#include "http/body_stream.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace beamlet::http;

int main(int argc, char** argv) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) return 2;
    // Non-blocking, as the server's sockets are: the stream waits between reads in slices short
    // enough to see that it is stopped.
    if (fcntl(sockets[0], F_SETFL, O_NONBLOCK) != 0) return 2;
    std::atomic<bool> ended{false};
    {
        auto app = std::make_unique<QCoreApplication>(argc, argv);
        BodyStream::Settings settings;
        settings.length = 1 << 20;  // the peer never sends it
        const std::shared_ptr<BodyStream> stream = BodyStream::start(
            sockets[0], {}, settings, [](const char*, qint64) {}, [&ended] { ended = true; });
        if (!stream) return 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into its wait for bytes
        app.reset();
        if (!ended) {
            std::fprintf(stderr, "FAIL: the stream's thread outlived the application object\n");
            return 1;
        }
        if (stream->outcome() != BodyStream::Outcome::Stopped) {
            std::fprintf(stderr, "FAIL: the stream ended otherwise than stopped\n");
            return 1;
        }
    }
    ::close(sockets[0]);
    ::close(sockets[1]);
    std::puts("PASS: the stream was stopped and joined with the application");
    return 0;
}
