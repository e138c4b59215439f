#include "wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace beamlet::test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;  // ends the wait below even when no other event comes
    wake.start(10);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) return true;
    }
    return done();
}

}  // namespace beamlet::test
