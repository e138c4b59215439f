#include "headless/stdin_lines.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace beamlet {

struct StdinLines::Platform {
    QSocketNotifier* notifier = nullptr;
};

StdinLines::StdinLines(QObject* parent) : QObject(parent), m_platform(new Platform) {
    m_platform->notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_platform->notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            // End of input (or an error): the program keeps serving without commands.
            m_platform->notifier->setEnabled(false);
            emitLines("\n");
            return;
        }
        emitLines(QByteArray(buffer, count));
    });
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
