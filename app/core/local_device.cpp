/*
 * Stores the device's name, address and port; each setter ignores an equal value and otherwise
 * stores before it signals, so a directly connected slot reads the new value.
 */
#include "core/local_device.h"

namespace beamlet {

LocalDevice::LocalDevice(QString name, int port, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_port(port) {}

void LocalDevice::setName(const QString& name) {
    if (m_name == name) return;
    m_name = name;
    Q_EMIT nameChanged();
}

void LocalDevice::setLocalIp(const QString& ip) {
    if (m_localIp == ip) return;
    m_localIp = ip;
    Q_EMIT localIpChanged();
}

void LocalDevice::setPort(int port) {
    if (m_port == port) return;
    m_port = port;
    Q_EMIT portChanged();
}

}  // namespace beamlet
