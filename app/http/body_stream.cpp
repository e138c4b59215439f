#include "http/body_stream.h"

#include <QCoreApplication>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace beamlet::http {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bodies read on threads of their own at once; more would only contend for the same cores.
constexpr int kMaxRunning = 4;
std::atomic<int> g_running{0};

// A wait for the socket never lasts longer than this, so that stop() is seen soon even where
// shutting the socket down does not wake the wait.
constexpr auto kWaitSlice = 200ms;

// The streams' threads. They are joined when the application object goes, as the I/O worker is:
// a thread still running then could post to an application being destroyed.
class StreamThreads {
public:
    ~StreamThreads() {
        // Without an application object nobody joined them; the process is ending.
        for (auto& [stream, thread] : m_running) thread.detach();
    }

    void add(std::shared_ptr<BodyStream> stream, std::thread thread) {
        std::lock_guard lock(m_mutex);
        reapFinished();
        if (!m_hooked && QCoreApplication::instance()) {
            qAddPostRoutine(&StreamThreads::stopAndJoinAll);
            m_hooked = true;
        }
        m_running.emplace_back(std::move(stream), std::move(thread));
    }

    static StreamThreads& instance() {
        static StreamThreads threads;
        return threads;
    }

private:
    static void stopAndJoinAll() {
        StreamThreads& self = instance();
        std::vector<std::pair<std::shared_ptr<BodyStream>, std::thread>> all;
        {
            std::lock_guard lock(self.m_mutex);
            all.swap(self.m_running);
            self.m_hooked = false;  // a later application object hooks in again
        }
        for (auto& [stream, thread] : all) stream->stop();
        for (auto& [stream, thread] : all) thread.join();
    }

    // Threads whose work is done end at once; joining them keeps the list short.
    void reapFinished() {
        std::erase_if(m_running, [](auto& entry) {
            if (!entry.first->finished()) return false;
            entry.second.join();
            return true;
        });
    }

    std::mutex m_mutex;
    std::vector<std::pair<std::shared_ptr<BodyStream>, std::thread>> m_running;
    bool m_hooked = false;
};

}  // namespace

std::shared_ptr<BodyStream> BodyStream::start(tcp::Descriptor socket, QByteArray alreadyRead,
                                              Settings settings, Write write,
                                              std::function<void()> finished) {
    if (g_running.fetch_add(1) >= kMaxRunning) {
        g_running.fetch_sub(1);
        return nullptr;
    }
    auto stream = std::make_shared<BodyStream>(socket, std::move(alreadyRead), std::move(settings),
                                               std::move(write));
    std::thread thread([stream, finished = std::move(finished)] {
        stream->run();
        g_running.fetch_sub(1);
        finished();
    });
    StreamThreads::instance().add(stream, std::move(thread));
    return stream;
}

BodyStream::BodyStream(tcp::Descriptor socket, QByteArray alreadyRead, Settings settings,
                       Write write)
    : m_socket(socket),
      m_alreadyRead(std::move(alreadyRead)),
      m_settings(std::move(settings)),
      m_write(std::move(write)) {}

void BodyStream::stop() {
    m_stopping = true;
}

void BodyStream::closeSocket() {
    stop();
    std::lock_guard lock(m_socketMutex);
    if (m_threadDone) {
        tcp::close(m_socket);
    } else {
        m_closeWhenDone = true;
        tcp::shutdownBoth(m_socket);  // wakes the thread's wait
    }
}

void BodyStream::run() {
    const Outcome outcome = pump();
    m_write = nullptr;  // whatever the writer holds goes with the thread's work
    {
        std::lock_guard lock(m_socketMutex);
        m_threadDone = true;
        if (m_closeWhenDone) tcp::close(m_socket);
    }
    m_outcome = outcome;
}

BodyStream::Outcome BodyStream::pump() {
    try {
        if (!m_alreadyRead.isEmpty()) m_write(m_alreadyRead.constData(), m_alreadyRead.size());
        m_alreadyRead = {};
    } catch (...) {
        m_writeError = std::current_exception();
        return Outcome::WriteFailed;
    }
    const qint64 readSize = std::max<qint64>(m_settings.readSize, 4096);
    const std::unique_ptr<char[]> buffer(new char[std::size_t(readSize)]);
    quint64 left = m_settings.length;
    Clock::time_point lastByte = Clock::now();
    while (left > 0) {
        if (m_stopping) return Outcome::Stopped;
        const std::int64_t read =
            tcp::receive(m_socket, buffer.get(),
                         static_cast<std::int64_t>(std::min<quint64>(left, quint64(readSize))));
        if (read > 0) {
            // Counted before the write: the bytes are off the socket even if writing them fails.
            m_read.fetch_add(quint64(read), std::memory_order_relaxed);
            try {
                m_write(buffer.get(), read);
            } catch (...) {
                m_writeError = std::current_exception();
                return Outcome::WriteFailed;
            }
            left -= quint64(read);
            m_settings.pace.arrived(read);
            lastByte = Clock::now();
            continue;
        }
        if (read == 0) return Outcome::PeerClosed;
        if (read == tcp::kFailed) return Outcome::Broken;

        const Clock::time_point now = Clock::now();
        const Clock::time_point stallDeadline = lastByte + m_settings.stallTime;
        if (now >= stallDeadline) return Outcome::TimedOut;
        Clock::duration wait = std::min<Clock::duration>(stallDeadline - now, kWaitSlice);
        if (const std::optional<Clock::duration> spanLeft = m_settings.pace.waitLeft()) {
            if (*spanLeft <= Clock::duration::zero()) return Outcome::TooSlow;
            wait = std::min(wait, *spanLeft);
        }
        const auto waitMs =
            std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        tcp::waitReadable(m_socket, int(waitMs));
        m_settings.pace.waited(Clock::now() - now);
    }
    return Outcome::Complete;
}

}  // namespace beamlet::http
