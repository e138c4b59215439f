/*
 * Detects network changes by comparing text snapshots of the running interfaces. start() takes the
 * first snapshot and either listens to the system's notifier or, without one, polls with the
 * interval timer. Both paths end in check(), which signals only when the snapshot differs from the
 * last one, so reports that alter nothing in it stay silent.
 */
#include "core/network_watch.h"

#include "core/network_change.h"

#include <QNetworkInterface>

namespace beamlet {

using namespace std::chrono_literals;

NetworkWatch::NetworkWatch(std::chrono::milliseconds interval, QObject* parent) : QObject(parent) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &NetworkWatch::check);
    m_settle.setSingleShot(true);
    m_settle.setInterval(100ms);
    connect(&m_settle, &QTimer::timeout, this, &NetworkWatch::check);
}

NetworkWatch::~NetworkWatch() = default;

void NetworkWatch::start() {
    // Listening first: a change while the state is read is then looked at again.
    if (!m_notifier) {
        m_notifier = NetworkChangeNotifier::create();
        // Each report restarts the settle timer, so the check comes 100 ms after the last report
        // of a burst.
        if (m_notifier)
            connect(m_notifier.get(), &NetworkChangeNotifier::changed, &m_settle,
                    qOverload<>(&QTimer::start));
    }
    m_last = currentState();
    if (!m_notifier) m_timer.start();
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
