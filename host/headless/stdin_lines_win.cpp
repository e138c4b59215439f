#include "headless/stdin_lines.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cstdio>
#include <thread>

namespace beamlet {

// Console input cannot be watched by the event loop here: a reader thread blocks on it and
// hands each chunk to the loop. It is left running at exit, blocked in its read.
struct StdinLines::Platform {};

StdinLines::StdinLines(QObject* parent) : QObject(parent), m_platform(new Platform) {
    QPointer<StdinLines> self(this);
    std::thread([self] {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            const QByteArray chunk(buffer);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, chunk] {
                    if (self) self->emitLines(chunk);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

StdinLines::~StdinLines() {
    delete m_platform;
}

void StdinLines::emitLines(const QByteArray& bytes) {
    m_pending += bytes;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        if (!line.trimmed().isEmpty()) Q_EMIT lineRead(QString::fromUtf8(line));
    }
}

}  // namespace beamlet
