#include "headless/stdin_lines.h"

namespace beamlet {

// Splits what arrived into lines; a line may come in pieces, and Windows consoles end lines
// with "\r\n". Blank lines are no commands.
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
