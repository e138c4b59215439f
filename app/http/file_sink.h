#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace beamlet {

// Writes a file on the I/O worker thread so that slow storage never stalls the event loop.
// Opening and writes are queued without waiting; a writer waits only while the queue holds too
// much, which in turn stops the socket it reads from, and at finish(). Small writes are held
// back and handed over together, so a small file costs the worker one job: open, write and
// commit. Errors surface as std::runtime_error carrying the system's message.
class FileSink {
public:
    // Where the bytes go. Every call happens on the worker, in this order: open, write..., then
    // commit once everything is written, or discard after a failure or when the sink is dropped.
    // Failures throw std::runtime_error with a text fit to show the sender.
    class Target {
    public:
        virtual ~Target() = default;
        virtual void open() = 0;
        virtual void write(const char* data, qint64 size) = 0;
        virtual void commit() = 0;
        virtual void discard() noexcept = 0;
    };

    // Writes into `target`; its open() runs with the first bytes handed to the worker.
    explicit FileSink(std::shared_ptr<Target> target);
    // Creates or truncates the file at `path`, waiting until it is open.
    static QCoro::Task<std::unique_ptr<FileSink>> open(const QString& path);
    ~FileSink();  // a sink dropped before finish() discards its target without waiting

    // Returns once the chunk is queued; throws if an earlier step failed.
    QCoro::Task<> write(QByteArray chunk);
    // Waits until everything queued so far is written (the target open), then gives a writer
    // that writes straight into the target from one other thread, such as a thread reading a
    // request body. Use it instead of write() until that thread is done, then finish() or
    // cancel() as usual. The writer throws std::runtime_error on failure; finish() reports it
    // again. Throws if an earlier step failed.
    using DirectWrite = std::function<void(const char* data, qint64 size)>;
    QCoro::Task<DirectWrite> directWriter();
    // Waits for every queued write, then commits; throws on any failure (the target is then
    // discarded).
    QCoro::Task<> finish();
    // Gives up and waits until the target is discarded (after the writes already queued).
    QCoro::Task<> cancel();

    struct State;

private:
    void handOver();  // queues the held-back chunks (and the open, the first time)

    std::shared_ptr<State> m_state;
};

}  // namespace beamlet
