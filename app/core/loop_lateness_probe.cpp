#include "core/loop_lateness_probe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <vector>

namespace beamlet {

namespace {

constexpr int kIntervalMs = 5;

// Re-arms a single-shot timer every tick so that each sample is the delay of one timer event,
// not Qt's catch-up of a repeating timer.
class LoopLatenessProbe : public QObject {
public:
    explicit LoopLatenessProbe(QString path) : QObject(qApp), m_path(std::move(path)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &LoopLatenessProbe::tick);
        connect(qApp, &QCoreApplication::aboutToQuit, this, &LoopLatenessProbe::write);
        m_samples.reserve(1 << 16);
        m_clock.start();
        arm();
    }

private:
    struct Sample {
        qint64 wallMs;
        qint64 lateUs;
    };

    void arm() {
        m_dueNs = m_clock.nsecsElapsed() + kIntervalMs * 1'000'000LL;
        m_timer.start(kIntervalMs);
    }

    void tick() {
        const qint64 late = (m_clock.nsecsElapsed() - m_dueNs) / 1000;
        m_samples.push_back({QDateTime::currentMSecsSinceEpoch(), late < 0 ? 0 : late});
        arm();
    }

    // One line per sample: wall-clock milliseconds and lateness in microseconds, so that a
    // benchmark can keep only the samples of the interval it measures.
    void write() {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QByteArray out;
        out.reserve(int(m_samples.size()) * 24);
        for (const Sample& s : m_samples) {
            out += QByteArray::number(s.wallMs) + ' ' + QByteArray::number(s.lateUs) + '\n';
        }
        file.write(out);
    }

    QString m_path;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_dueNs = 0;
    std::vector<Sample> m_samples;
};

}  // namespace

void startLoopLatenessProbeFromEnvironment() {
    const QString path = qEnvironmentVariable("BEAMLET_LOOP_PROBE");
    if (path.isEmpty() || !qApp) return;
    new LoopLatenessProbe(path);  // lives until the process ends
}

}  // namespace beamlet
