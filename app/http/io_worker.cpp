#include "http/io_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace beamlet::io {

namespace {

// One long-lived thread: blocking file reads and writes of request and response bodies run here
// so that slow storage never stalls the event loop.
class Worker {
public:
    Worker() : m_thread([this] { run(); }) {}

    ~Worker() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            try {
                job();
            } catch (...) {
                // A job reports its own failures; one that throws regardless must not end the
                // thread, and with it every later file operation.
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

std::mutex g_workerMutex;
Worker* g_worker = nullptr;

// The worker stops with the application: jobs still queued then are dropped.
void stopWorker() {
    std::lock_guard lock(g_workerMutex);
    delete g_worker;
    g_worker = nullptr;
}

}  // namespace

void post(std::function<void()> job) {
    std::lock_guard lock(g_workerMutex);
    if (!g_worker) {
        if (!QCoreApplication::instance()) return;
        g_worker = new Worker;
        qAddPostRoutine(stopWorker);
    }
    g_worker->post(std::move(job));
}

void postToMain(std::function<void()> done) {
    // Nothing can be delivered once the application object is gone.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
    }
}

}  // namespace beamlet::io
