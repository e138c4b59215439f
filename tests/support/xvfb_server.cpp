#include "support/xvfb_server.h"

#include <QDeadlineTimer>

namespace beamlet::test {

XvfbServer::~XvfbServer() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool x11Required() {
    return qEnvironmentVariableIntValue("BEAMLET_REQUIRE_X11") == 1;
}

bool XvfbServer::start() {
    // -displayfd: Xvfb picks a free display number and writes it once it accepts connections.
    // DPMS is asked for in case this Xvfb can offer it (Debian 12's cannot: see the
    // display-power test).
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                     QStringLiteral("+extension"), QStringLiteral("DPMS")});
    if (!m_process.waitForStarted(10000)) return false;
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) return false;
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) return false;
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

}  // namespace beamlet::test
