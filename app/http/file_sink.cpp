#include "http/file_sink.h"

#include "http/io_worker.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace beamlet {

namespace {

// Bytes a sink may have queued before its writer waits: enough to keep the disk busy while the
// next socket read happens, small enough that memory stays bounded per upload.
constexpr qint64 kMaxPending = 4 * 1024 * 1024;
// A waiting writer goes on once the queue is down to this. Waking it costs the worker a write
// to the event loop's wake-up descriptor, as slow as any other write on slow storage, so it
// happens once per several chunks rather than after each.
constexpr qint64 kResumeBelow = 1024 * 1024;

}  // namespace

// Shared by the sink and the jobs queued on the worker, which may outlive the sink.
struct FileSink::State {
    // Touched only on the worker thread, which also creates and destroys it.
    std::unique_ptr<QFile> file;

    std::mutex errorMutex;
    QString error;  // the first failure; later writes are skipped

    std::atomic<qint64> pending{0};
    std::atomic<bool> abandoned{false};
    // Set by a writer that waits for room in the queue; whoever clears it resumes the writer.
    std::atomic<bool> writerWaiting{false};
    std::coroutine_handle<> writer;

    QString firstError() {
        std::lock_guard lock(errorMutex);
        return error;
    }
    void fail(const QString& message) {
        std::lock_guard lock(errorMutex);
        if (error.isEmpty()) error = message;
    }

    // Worker side: closes the file, recording a failure of the final flush.
    void closeFile() {
        if (!file) return;
        if (file->isOpen() && !file->flush()) fail(file->errorString());
        file->close();
        if (file->error() != QFileDevice::NoError) fail(file->errorString());
        file.reset();
    }
};

namespace {

// Suspends the writer once more than kMaxPending bytes are queued, until at most kResumeBelow are.
struct QueueRoom {
    FileSink::State* state;

    bool await_ready() const noexcept { return state->pending.load() <= kMaxPending; }

    bool await_suspend(std::coroutine_handle<> writer) {
        state->writer = writer;
        state->writerWaiting.store(true);
        if (state->pending.load() <= kResumeBelow) {
            // The worker drained the queue meanwhile. If it also cleared the flag, it has posted
            // the resumption already and we must wait for that one.
            return !state->writerWaiting.exchange(false);
        }
        return true;
    }

    void await_resume() const noexcept {}
};

}  // namespace

FileSink::FileSink(std::shared_ptr<State> state) : m_state(std::move(state)) {}

FileSink::~FileSink() {
    if (!m_state) return;
    m_state->abandoned.store(true);
    io::post([state = m_state] { state->closeFile(); });
}

QCoro::Task<std::unique_ptr<FileSink>> FileSink::open(const QString& path) {
    auto state = std::make_shared<State>();
    // Named rather than written inside co_await: GCC 12 destroys a lambda temporary there twice.
    auto opening = io::run([state, path] {
        state->file = std::make_unique<QFile>(path);
        if (state->file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            return QString();
        }
        QString message = state->file->errorString();
        state->file.reset();
        return message;
    });
    const QString error = co_await opening;
    if (!error.isEmpty()) {
        throw std::runtime_error(QStringLiteral("Cannot open %1: %2")
                                     .arg(QDir::toNativeSeparators(path), error)
                                     .toStdString());
    }
    co_return std::unique_ptr<FileSink>(new FileSink(state));
}

QCoro::Task<> FileSink::write(QByteArray chunk) {
    const std::shared_ptr<State> state = m_state;
    if (const QString error = state->firstError(); !error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
    if (chunk.isEmpty()) co_return;
    const qint64 size = chunk.size();
    state->pending += size;
    io::post([state, chunk = std::move(chunk)] {
        if (!state->abandoned.load() && state->file && state->firstError().isEmpty()) {
            const qint64 written = state->file->write(chunk);
            if (written != chunk.size()) state->fail(state->file->errorString());
        }
        const qint64 left = state->pending -= chunk.size();
        if (left <= kResumeBelow && state->writerWaiting.exchange(false)) {
            io::postToMain([state] { state->writer.resume(); });
        }
    });
    co_await QueueRoom{state.get()};
}

QCoro::Task<> FileSink::finish() {
    const std::shared_ptr<State> state = m_state;
    // Runs after every queued write: the worker takes jobs in order.
    auto closing = io::run([state] { state->closeFile(); });
    co_await closing;
    if (const QString error = state->firstError(); !error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
}

}  // namespace beamlet
