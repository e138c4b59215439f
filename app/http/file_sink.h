#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace beamlet {

// Writes a file on the I/O worker thread so that slow storage never stalls the event loop.
// Writes are queued; a writer waits only while the queue holds too much, which in turn stops the
// socket it reads from. Errors surface as std::runtime_error carrying the system's message.
class FileSink {
public:
    // Creates or truncates the file at `path`.
    static QCoro::Task<std::unique_ptr<FileSink>> open(const QString& path);
    ~FileSink();  // a sink dropped before finish() closes the file without waiting

    // Returns once the chunk is queued; throws if an earlier write failed.
    QCoro::Task<> write(QByteArray chunk);
    // Waits for every queued write, flushes and closes; throws on any failure.
    QCoro::Task<> finish();

    struct State;

private:
    explicit FileSink(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace beamlet
