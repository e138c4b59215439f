/*
 * Picks the system tag at compile time; a build for neither Windows nor macOS reports "linux".
 */
#include "core/device_identity.h"

namespace beamlet {

QString osTag() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QString defaultDeviceName() {
    return osTag() + QStringLiteral(" Device");
}

}  // namespace beamlet
