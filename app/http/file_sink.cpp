#include "http/file_sink.h"

#include "http/io_worker.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace beamlet {

namespace {

// Bytes a sink may have queued before its writer waits: enough to keep the disk busy while the
// next socket read happens, small enough that memory stays bounded per upload.
constexpr qint64 kMaxPending = 4 * 1024 * 1024;
// A waiting writer goes on once the queue is down to this. Waking it costs the worker a write
// to the event loop's wake-up descriptor, as slow as any other write on slow storage, so it
// happens once per several chunks rather than after each.
constexpr qint64 kResumeBelow = 1024 * 1024;
// Chunks are held back and handed to the worker together up to this many bytes or chunks: a
// small body then costs the worker one job (open, write, commit) and each of the two threads one
// wake-up. Large bodies arrive in chunks above the limit, which go on at once. The chunk count
// stays below the connection's pool of chunk buffers.
constexpr qint64 kBatchBytes = 64 * 1024;
constexpr std::size_t kBatchChunks = 8;

// A plain file at a path, created or truncated.
class PathTarget : public FileSink::Target {
public:
    explicit PathTarget(QString path) : m_file(std::move(path)) {}

    void open() override {
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return;
        throw std::runtime_error(
            QStringLiteral("Cannot open %1: %2")
                .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString())
                .toStdString());
    }
    void write(const char* data, qint64 size) override {
        if (m_file.write(data, size) != size)
            throw std::runtime_error(m_file.errorString().toStdString());
    }
    void commit() override {
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            throw std::runtime_error(m_file.errorString().toStdString());
    }
    void discard() noexcept override { m_file.close(); }

private:
    QFile m_file;
};

}  // namespace

// Shared by the sink and the jobs queued on the worker, which may outlive the sink.
struct FileSink::State {
    // Touched only on the worker thread.
    std::shared_ptr<Target> target;
    bool openTried = false;
    bool opened = false;
    bool closed = false;

    // Touched only on the main thread: chunks not handed to the worker yet, and whether anything
    // was, or the sink is done with.
    std::vector<QByteArray> batch;
    qint64 batchBytes = 0;
    bool posted = false;
    bool done = false;

    std::mutex errorMutex;
    QString error;  // the first failure; later steps are skipped

    std::atomic<qint64> pending{0};
    // Set by a writer that waits for room in the queue; whoever clears it resumes the writer.
    std::atomic<bool> writerWaiting{false};
    std::coroutine_handle<> writer;

    QString firstError() {
        std::lock_guard lock(errorMutex);
        return error;
    }
    bool failed() { return !firstError().isEmpty(); }
    void fail(const QString& message) {
        std::lock_guard lock(errorMutex);
        if (error.isEmpty()) error = message;
    }
    // Worker side: runs a step of the target unless an earlier one failed.
    template <typename Step>
    void attempt(Step step) {
        if (closed || failed()) return;
        try {
            step();
        } catch (const std::exception& failure) {
            fail(QString::fromUtf8(failure.what()));
        }
    }
    // Worker side: opens the target on the first job, then writes `chunks`.
    void openAndWrite(const std::vector<QByteArray>& chunks) {
        if (!openTried) {
            openTried = true;
            attempt([&] {
                target->open();
                opened = true;
            });
        }
        for (const QByteArray& chunk : chunks)
            attempt([&] { target->write(chunk.constData(), chunk.size()); });
    }
    // Worker side: writes chunks that were held back, `bytes` in all; returns what is still
    // queued.
    qint64 writeHeldBack(const std::vector<QByteArray>& chunks, qint64 bytes) {
        openAndWrite(chunks);
        return pending -= bytes;
    }
    // Worker side: leaves nothing behind.
    void discard() {
        if (closed) return;
        closed = true;
        if (opened) target->discard();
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

FileSink::FileSink(std::shared_ptr<Target> target) : m_state(std::make_shared<State>()) {
    m_state->target = std::move(target);
}

FileSink::~FileSink() {
    if (!m_state || !m_state->posted || m_state->done) return;
    io::post([state = m_state] { state->discard(); });
}

QCoro::Task<std::unique_ptr<FileSink>> FileSink::open(const QString& path) {
    auto sink = std::make_unique<FileSink>(std::make_shared<PathTarget>(path));
    const std::shared_ptr<State> state = sink->m_state;
    state->posted = true;
    // Named rather than written inside co_await: GCC 12 destroys a lambda temporary there twice.
    auto opening = io::run([state] {
        state->openAndWrite({});
        return state->firstError();
    });
    const QString error = co_await opening;
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    co_return sink;
}

void FileSink::handOver() {
    State& state = *m_state;
    state.posted = true;
    io::post([state = m_state, chunks = std::exchange(state.batch, {}),
              bytes = std::exchange(state.batchBytes, 0)] {
        const qint64 left = state->writeHeldBack(chunks, bytes);
        if (left <= kResumeBelow && state->writerWaiting.exchange(false)) {
            io::postToMain([state] { state->writer.resume(); });
        }
    });
}

QCoro::Task<> FileSink::write(QByteArray chunk) {
    const std::shared_ptr<State> state = m_state;
    if (const QString error = state->firstError(); !error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
    if (chunk.isEmpty()) co_return;
    const qint64 size = chunk.size();
    state->pending += size;
    state->batchBytes += size;
    state->batch.push_back(std::move(chunk));
    if (state->batchBytes >= kBatchBytes || state->batch.size() >= kBatchChunks) handOver();
    co_await QueueRoom{state.get()};
}

QCoro::Task<FileSink::DirectWrite> FileSink::directWriter() {
    const std::shared_ptr<State> state = m_state;
    state->posted = true;
    // Runs after every queued write: from then on nothing else touches the target until the
    // caller is done with the writer.
    auto draining = io::run(
        [state, chunks = std::exchange(state->batch, {}),
         bytes = std::exchange(state->batchBytes, 0)] { state->writeHeldBack(chunks, bytes); });
    co_await draining;
    if (const QString error = state->firstError(); !error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
    co_return [state](const char* data, qint64 size) {
        state->attempt([&] { state->target->write(data, size); });
        if (const QString error = state->firstError(); !error.isEmpty())
            throw std::runtime_error(error.toStdString());
    };
}

QCoro::Task<> FileSink::finish() {
    const std::shared_ptr<State> state = m_state;
    state->posted = true;
    // Runs after every queued write: the worker takes jobs in order.
    auto closing = io::run([state, chunks = std::exchange(state->batch, {}),
                            bytes = std::exchange(state->batchBytes, 0)] {
        state->writeHeldBack(chunks, bytes);
        state->attempt([&] {
            state->closed = true;
            state->target->commit();
        });
        if (state->failed()) {
            state->closed = false;
            state->discard();
        }
    });
    co_await closing;
    state->done = true;
    if (const QString error = state->firstError(); !error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
}

QCoro::Task<> FileSink::cancel() {
    const std::shared_ptr<State> state = m_state;
    state->batch.clear();
    state->batchBytes = 0;
    // Nothing reached the worker: the target was never opened, so there is nothing to undo.
    if (!state->posted) {
        state->done = true;
        co_return;
    }
    auto cancelling = io::run([state] { state->discard(); });
    co_await cancelling;
    state->done = true;
}

}  // namespace beamlet
