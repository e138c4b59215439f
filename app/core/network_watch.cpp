#include "core/network_watch.h"

#include <QNetworkInterface>

namespace beamlet {

NetworkWatch::NetworkWatch(std::chrono::milliseconds interval, QObject* parent) : QObject(parent) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &NetworkWatch::check);
}

void NetworkWatch::start() {
    m_last = currentState();
    m_timer.start();
}

QByteArray NetworkWatch::currentState() {
    QByteArray state;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        state += interface.name().toUtf8() + ':' + QByteArray::number(interface.index());
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                state += ' ' + entry.ip().toString().toLatin1() + '/' +
                         QByteArray::number(entry.prefixLength());
        state += '\n';
    }
    return state;
}

void NetworkWatch::check() {
    QByteArray now = currentState();
    if (now == m_last) return;
    m_last = std::move(now);
    Q_EMIT changed();
}

}  // namespace beamlet
