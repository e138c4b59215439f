#include "window/frame_log.h"

#include "session/home_screen_state.h"
#include "ui/app_theme_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>

#include <chrono>
#include <mutex>
#include <vector>

namespace beamlet {

namespace {

class FrameLog : public QObject {
public:
    FrameLog(QString path, QQuickWindow* window, HomeScreenState* state)
        : QObject(qApp), m_path(std::move(path)) {
        m_events.reserve(1 << 16);
        // Direct: with the threaded render loop the frame is swapped on the render thread, and a
        // queued call would time the event loop instead of the frame.
        connect(
            window, &QQuickWindow::frameSwapped, this, [this] { record('F'); },
            Qt::DirectConnection);
        connect(&ui::AppThemeController::instance(), &ui::AppThemeController::currentThemeChanged,
                this, [this] { record('T'); });
        connect(state, &HomeScreenState::transferProgressChanged, this, [this] { record('P'); });
        connect(qApp, &QCoreApplication::aboutToQuit, this, &FrameLog::write);
    }

private:
    struct Event {
        char kind;
        qint64 us;
    };

    // CLOCK_MONOTONIC, the clock a benchmark reads with time.monotonic().
    void record(char kind) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const std::lock_guard lock(m_mutex);
        m_events.push_back(
            {kind, std::chrono::duration_cast<std::chrono::microseconds>(now).count()});
    }

    // One line per event: F (frame shown), T (theme changed) or P (progress changed), and the
    // time in microseconds.
    void write() {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        const std::lock_guard lock(m_mutex);
        QByteArray out;
        for (const Event& e : m_events) out += e.kind + (' ' + QByteArray::number(e.us)) + '\n';
        file.write(out);
    }

    QString m_path;
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

}  // namespace

void startFrameLogFromEnvironment(QQuickWindow* window, HomeScreenState* state) {
    const QString path = qEnvironmentVariable("BEAMLET_FRAME_LOG");
    if (path.isEmpty() || !qApp || !window || !state) return;
    new FrameLog(path, window, state);  // lives until the process ends
}

}  // namespace beamlet
