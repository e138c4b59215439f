#include "client/connection_link.h"

namespace beamlet {

QString connectionLink(const QString& ip, int port) {
    QString link = QStringLiteral("BEAMLET://") + ip;
    if (port != 8080) link += QLatin1Char(':') + QString::number(port);
    return link;
}

}  // namespace beamlet
